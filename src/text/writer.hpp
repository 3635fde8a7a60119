// One buffered writer over an output descriptor. Writes are collected in a
// large block and flushed in big writes; the first failed write is kept and
// every later write is dropped, so a report stops at its first failure and
// the caller answers that failure once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tallix::text {

class Writer {
public:
    // `fd` is written with write(2); `name` names it in error messages
    // ("write NAME: reason"), e.g. "/dev/stdout".
    Writer(int fd, std::string name, std::size_t capacity = 1 << 16);
    // A writer into memory alone, holding at most `capacity` bytes: once
    // more are written it holds nothing and says it overflowed.
    struct InMemory {};
    Writer(InMemory, std::size_t capacity);
    // The same in `buffer`, of `capacity` bytes; release() hands it back.
    Writer(InMemory, std::unique_ptr<char[]> buffer, std::size_t capacity);
    std::unique_ptr<char[]> release() {
        used_ = 0;
        return std::move(buf_);
    }
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void put(std::string_view s) {
        if (s.size() <= cap_ - used_) {
            std::memcpy(buf_.get() + used_, s.data(), s.size());
            used_ += s.size();
        } else {
            putSlow(s);
        }
    }
    void put(char c) {
        if (used_ < cap_) {
            buf_[used_++] = c;
        } else {
            putSlow(std::string_view(&c, 1));
        }
    }
    void putInt(std::int64_t v);

    // Room for `n` bytes written straight into the buffer at the pointer
    // answered (more than the capacity grows the buffer); took() then keeps
    // what was written.
    // For writers that format many small records.
    char* room(std::size_t n) {
        if (cap_ - used_ < n) makeRoom(n);
        return buf_.get() + used_;
    }
    void took(std::size_t n) { used_ += n; }
    std::size_t capacity() const { return cap_; }
    // Spaces until `n` columns are filled.
    void pad(std::size_t n);

    // Writes out what is buffered; answers the first failure met so far.
    Status flush();
    // The first failure met so far, without flushing.
    Status status() const;
    bool failed() const { return failed_; }
    // Whether the first failure was a pipe whose reader has gone away.
    bool brokenPipe() const { return brokenPipe_; }

    // A writer into memory: what it holds, and whether it overflowed.
    std::string_view held() const { return overflowed_ ? std::string_view() : std::string_view(buf_.get(), used_); }
    bool overflowed() const { return overflowed_; }

private:
    void putSlow(std::string_view s);
    // Empties the buffer, and makes it hold at least n bytes.
    void makeRoom(std::size_t n);
    void drain(const char* p, std::size_t n);

    int fd_;
    std::string name_;
    std::unique_ptr<char[]> buf_;
    std::size_t cap_;
    std::size_t used_ = 0;
    bool failed_ = false;
    bool brokenPipe_ = false;
    bool overflowed_ = false;
    Error error_;
};

// Writes all of `bytes` to `fd`, retrying interrupted writes; gives up
// silently on failure. For diagnostics, which must never fail the run.
void writeAllIgnoringErrors(int fd, std::string_view bytes);

}  // namespace tallix::text
