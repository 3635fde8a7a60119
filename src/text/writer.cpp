#include "text/writer.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <unistd.h>

namespace tallix::text {

Writer::Writer(int fd, std::string name, std::size_t capacity)
    : fd_(fd), name_(std::move(name)), cap_(capacity) {
    buf_.reserve(cap_);
}

Writer::~Writer() { (void)flush(); }

void Writer::drain(const char* p, std::size_t n) {
    while (n > 0 && !failed_) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            failed_ = true;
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

void Writer::put(std::string_view s) {
    if (failed_) return;
    if (buf_.size() + s.size() > cap_) {
        drain(buf_.data(), buf_.size());
        buf_.clear();
        if (s.size() >= cap_) {
            drain(s.data(), s.size());
            return;
        }
    }
    buf_.append(s);
}

void Writer::put(char c) { put(std::string_view(&c, 1)); }

void Writer::putInt(std::int64_t v) {
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    put(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)));
}

void Writer::pad(std::size_t n) {
    static constexpr std::string_view spaces = "                                ";
    while (n > 0) {
        std::size_t k = n < spaces.size() ? n : spaces.size();
        put(spaces.substr(0, k));
        n -= k;
    }
}

Status Writer::flush() {
    if (!failed_ && !buf_.empty()) drain(buf_.data(), buf_.size());
    buf_.clear();
    return status();
}

Status Writer::status() const {
    if (failed_) return std::unexpected(error_);
    return {};
}

}  // namespace tallix::text
