/*
 * Keeps unread input in one fixed buffer: a refill slides the rest to the front, then reads until
 * enough is buffered, the input ends or a read fails, and after either of the last two it reads no
 * more.
 */
#include "scan/source.hpp"

#include "scan/read_meter.hpp"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tallix::scan {

Source::Source(int fd, std::string readName, std::size_t capacity)
    : fd_(fd),
      readName_(std::move(readName)),
      buf_(new unsigned char[std::max(capacity, kMinCapacity)]),
      cap_(std::max(capacity, kMinCapacity)) {}

Source::Source(ReadFn read, std::string readName, std::size_t capacity)
    : read_(std::move(read)),
      readName_(std::move(readName)),
      buf_(new unsigned char[std::max(capacity, kMinCapacity)]),
      cap_(std::max(capacity, kMinCapacity)) {}

bool Source::refill(std::size_t want) {
    // Without this cap, a full buffer would leave room at 0, and the 0 such a read returns would
    // pass for the end of the input.
    want = std::min(want, cap_);
    if (available() >= want) return true;
    if (ended_) return false;
    // Move the unread rest to the front so each read can use the whole free
    // space: few, large reads.
    if (begin_ > 0) {
        // With begin_ 6 and end_ 10, four bytes move to the front and end_ becomes 4; pointers
        // taken from data() earlier are then stale.
        std::memmove(buf_.get(), buf_.get() + begin_, available());
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ < want) {
        void* at = buf_.get() + end_;
        const std::size_t room = cap_ - end_;
        const ssize_t got = read_ ? read_(at, room) : ::read(fd_, at, room);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
            bytesRead_ += static_cast<std::uint64_t>(got);
            countRead(static_cast<std::uint64_t>(got));
        } else if (got == 0) {
            ended_ = true;
            return false;
        } else if (errno != EINTR) {
            // Saved before the message is built, which may change errno; EINTR skips this branch
            // and the loop reads again.
            const int code = errno;
            ended_ = failed_ = true;
            error_ = Error("read " + readName_ + ": " + std::strerror(code));
            return false;
        }
    }
    return true;
}

}  // namespace tallix::scan
