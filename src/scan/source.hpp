// A byte source with look-ahead over a file descriptor or any read
// function. It reads forward only and never seeks, so pipes, terminals and
// files behave alike; the decoders work directly on its buffer.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/error.hpp"

namespace tallix::scan {

class Source {
public:
    // Reads up to n bytes into buf like read(2): the count, 0 at the end of
    // the input, or -1 with errno set.
    using ReadFn = std::function<ssize_t(void* buf, std::size_t n)>;

    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 16;
    // The decoders need four bytes of look-ahead.
    static constexpr std::size_t kMinCapacity = 4;

    // readName names the input in read errors, "read NAME: reason": the
    // path, or "/dev/stdin".
    Source(int fd, std::string readName, std::size_t capacity = kDefaultCapacity);
    Source(ReadFn read, std::string readName, std::size_t capacity = kDefaultCapacity);
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // The buffered bytes not yet consumed.
    const unsigned char* data() const { return buf_.get() + begin_; }
    std::size_t available() const { return end_ - begin_; }
    void consume(std::size_t n) { begin_ += n; }

    // Reads until at least `want` bytes (at most the capacity) are buffered
    // or the input has ended; answers available() >= want.
    bool fill(std::size_t want) { return available() >= want || refill(want); }

    // Bytes read from the input so far.
    std::uint64_t bytesRead() const { return bytesRead_; }

    // No byte will come beyond the buffered ones: the input ended, or a
    // read failed. A failure is final; the source never reads again.
    bool ended() const { return ended_; }
    bool failed() const { return failed_; }
    // The failed read, "read NAME: reason"; meaningful when failed().
    const Error& error() const { return error_; }

private:
    bool refill(std::size_t want);

    ReadFn read_;
    int fd_ = -1;
    std::string readName_;
    std::unique_ptr<unsigned char[]> buf_;
    std::size_t cap_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    Error error_;
};

}  // namespace tallix::scan
