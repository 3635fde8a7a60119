#include "app/collect.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "scan/reader.hpp"

namespace tallix::app {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Decodes one input under `name` and appends it to the run's inputs.
Status decodeInput(scan::Source& source, std::string name, const CollectRequest& request, report::RunInputs& out,
                   const OverrideNotice& notice) {
    report::inputSource input;
    input.Name = std::move(name);
    report::CodePointCounts& counts = out.counts;
    std::uint64_t n = 0;
    scan::ReaderResult result;
    // One decoding loop per combination of what is kept, so that each sink
    // does only its own work.
    auto read = [&](auto&& also) {
        result = scan::Reader(source, input.Name, request.encoding, [&](CodePoint c) -> Status {
            counts.add(c);
            also(c);
            ++n;
            return {};
        });
    };
    report::CodePointSequence& seq = input.CodePoints;
    measure::Measures* measures = out.measuring.get();
    if (request.keepSequences && measures != nullptr) {
        read([&](CodePoint c) {
            seq.push(c);
            measures->add(c);
        });
    } else if (request.keepSequences) {
        read([&](CodePoint c) { seq.push(c); });
    } else if (measures != nullptr) {
        read([&](CodePoint c) { measures->add(c); });
    } else {
        read([](CodePoint) {});
    }
    if (!result.status) return result.status;
    if (!result.overridden.empty()) notice(input.Name, result.label, result.overridden);
    input.Encoding = result.label;
    input.count = n;
    if (measures != nullptr) {
        input.Measures = measures->finishInput(input.Name, source.bytesRead());
        if (!out.measures) out.measures.emplace();
        out.measures->merge(*input.Measures);
    }
    out.sources.push_back(std::move(input));
    return {};
}

Status decodeStdin(const CollectRequest& request, report::RunInputs& out, const OverrideNotice& notice) {
    scan::Source source(request.stdinFd, "/dev/stdin");
    return decodeInput(source, "-", request, out, notice);
}

}  // namespace

Status collect(const CollectRequest& request, report::RunInputs& out, const OverrideNotice& notice) {
    out.sequencesKept = request.keepSequences;
    if (request.measure) out.measuring = std::make_unique<measure::Measures>();
    if (request.names.empty()) return decodeStdin(request, out, notice);
    for (const std::string& name : request.names) {
        if (name == "-") {
            if (auto s = decodeStdin(request, out, notice); !s) return s;
            continue;
        }
        FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) {
            int err = errno;
            return fail("open failed: path " + name + ": open " + name + ": " + std::strerror(err));
        }
        scan::Source source(fd.get(), name);
        if (auto s = decodeInput(source, name, request, out, notice); !s) return s;
    }
    return {};
}

}  // namespace tallix::app
