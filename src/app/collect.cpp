#include "app/collect.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <type_traits>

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
Status decodeInput(scan::Source& source, std::string name, const CollectRequest& request, scan::RunInputs& out,
                   const OverrideNotice& notice) {
    scan::InputSource input;
    input.name = std::move(name);
    scan::CodePointCounts& counts = out.counts;
    std::uint64_t n = 0;
    scan::CodePointSequence& seq = input.sequence;
    // One decoder instance per choice, so that keeping the sequence costs
    // nothing when it is not kept.
    auto decode = [&]<bool kKeep>(std::bool_constant<kKeep>) {
        return scan::readInput(source, input.name, request.encoding, [&](CodePoint c) -> Status {
            counts.add(c);
            if constexpr (kKeep) seq.push(c);
            ++n;
            return {};
        });
    };
    const scan::ReadResult result = request.keepSequences ? decode(std::true_type{}) : decode(std::false_type{});
    if (!result.status) return result.status;
    if (result.overridden) notice(input.name, scan::label(result.encoding), scan::label(*result.overridden));
    input.encoding = result.encoding;
    input.codePointCount = n;
    out.sources.push_back(std::move(input));
    return {};
}

Status decodeStdin(const CollectRequest& request, scan::RunInputs& out, const OverrideNotice& notice) {
    scan::Source source(request.stdinFd, "/dev/stdin");
    return decodeInput(source, "-", request, out, notice);
}

}  // namespace

Status collect(const CollectRequest& request, scan::RunInputs& out, const OverrideNotice& notice) {
    out.sequencesKept = request.keepSequences;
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
