#include "app/collect.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "parallel/decode_input.hpp"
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

// Decodes one input under `name` with decode(name, destination) and appends
// it to the run's inputs.
template <class Decode>
Status decodeInput(std::string name, const CollectRequest& request, report::RunInputs& out,
                   const OverrideNotice& notice, Decode&& decode) {
    report::inputSource input;
    input.Name = std::move(name);
    parallel::Destination to{out.counts, request.keepSequences ? &input.CodePoints : nullptr};
    const scan::ReaderResult result = decode(input.Name, to);
    if (!result.status) return result.status;
    if (!result.overridden.empty()) notice(input.Name, result.label, result.overridden);
    input.Encoding = result.label;
    input.count = to.decoded;
    out.sources.push_back(std::move(input));
    return {};
}

Status decodeStdin(const CollectRequest& request, report::RunInputs& out, const OverrideNotice& notice) {
    return decodeInput("-", request, out, notice, [&](std::string_view name, parallel::Destination& to) {
        scan::Source source(request.stdinFd, "/dev/stdin");
        return parallel::decodeStream(source, name, request.encoding, to);
    });
}

}  // namespace

Status collect(const CollectRequest& request, report::RunInputs& out, const OverrideNotice& notice) {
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
        const auto decode = [&](std::string_view shown, parallel::Destination& to) {
            return parallel::decodeFile(fd.get(), name, shown, request.encoding, {.jobs = request.jobs}, to);
        };
        if (auto s = decodeInput(name, request, out, notice, decode); !s) return s;
    }
    return {};
}

}  // namespace tallix::app
