#include "text/writer.hpp"

#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace tallix::text {

Writer::Writer(int fd, std::string name, std::size_t capacity)
    : fd_(fd), name_(std::move(name)), buf_(std::make_unique_for_overwrite<char[]>(capacity)), cap_(capacity) {}

Writer::Writer(InMemory, std::size_t capacity)
    : fd_(-1), buf_(std::make_unique_for_overwrite<char[]>(capacity)), cap_(capacity) {}

Writer::Writer(InMemory, std::unique_ptr<char[]> buffer, std::size_t capacity)
    : fd_(-1), buf_(std::move(buffer)), cap_(capacity) {}

Writer::~Writer() {
    if (fd_ >= 0) (void)flush();
}

void Writer::drain(const char* p, std::size_t n) {
    while (n > 0 && !failed_) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            failed_ = true;
            brokenPipe_ = errno == EPIPE;
            error_ = Error("write " + name_ + ": " + std::strerror(errno));
            return;
        }
        if (w == 0) {
            failed_ = true;
            error_ = Error("write " + name_ + ": short write");
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// The buffer is full: write it out, then take `s` into the empty buffer, or
// write it directly when it is larger than the buffer. After a failure
// nothing is kept.
void Writer::putSlow(std::string_view s) {
    if (fd_ < 0) {
        overflowed_ = true;
        used_ = 0;
        return;
    }
    drain(buf_.get(), used_);
    used_ = 0;
    if (failed_) return;
    if (s.size() >= cap_) {
        drain(s.data(), s.size());
        return;
    }
    std::memcpy(buf_.get(), s.data(), s.size());
    used_ = s.size();
}

// Writes out what is buffered (kept only until a failure, as by putSlow).
void Writer::makeRoom(std::size_t n) {
    // In memory the buffer is then taken again from its start.
    if (fd_ < 0) {
        overflowed_ = true;
    } else {
        drain(buf_.get(), used_);
    }
    used_ = 0;
    if (n > cap_) {
        buf_ = std::make_unique_for_overwrite<char[]>(n);
        cap_ = n;
    }
}

void Writer::putInt(std::int64_t v) {
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    put(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)));
}

void Writer::pad(std::size_t n) {
    static constexpr std::string_view kSpaces = "                                ";
    while (n > 0) {
        std::size_t k = n < kSpaces.size() ? n : kSpaces.size();
        put(kSpaces.substr(0, k));
        n -= k;
    }
}

Status Writer::flush() {
    if (fd_ < 0) return status();
    if (!failed_ && used_ > 0) drain(buf_.get(), used_);
    used_ = 0;
    return status();
}

Status Writer::status() const {
    if (failed_) return std::unexpected(error_);
    return {};
}

void writeAllIgnoringErrors(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace tallix::text
