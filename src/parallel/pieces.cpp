/*
 * Cuts a file at line feeds, works out where each piece stands, and runs the pieces' work on
 * several threads while handing results over in order. planLines settles the encoding through
 * layoutOf, then looks for one cut after another; placesOf takes the finished plan and counts
 * lines and code points up to each cut. File reads go by pread at explicit offsets, so threads can
 * share one descriptor without moving a common position. runInOrder knows nothing of files: its
 * counters sit under one mutex, which is released while work or done runs.
 */
#include "parallel/pieces.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "text/utf8.hpp"

namespace tallix::parallel {

namespace {

// Bytes per read of a piece, and per look for a line end.
constexpr std::size_t kReadSize = std::size_t{1} << 16;

// The first offset at or after `from` that follows a line feed of the
// layout's encoding; `size` when none does.
std::optional<std::uint64_t> lineStartFrom(int fd, const Layout& layout, std::uint64_t from, std::uint64_t size) {
    // Only whole, aligned units are compared: in UTF-16LE the units 41 0A and 00 41 hold the bytes
    // 0A 00 across their border, which are no line feed. With text starting at 2, a `from` of 1001
    // is therefore moved back to 1000.
    std::size_t unit = 1;
    unsigned char lf[4] = {'\n'};
    switch (layout.encoding) {
    case scan::Encoding::Utf8: break;
    case scan::Encoding::Utf16Le: unit = 2, lf[0] = '\n', lf[1] = 0; break;
    case scan::Encoding::Utf16Be: unit = 2, lf[0] = 0, lf[1] = '\n'; break;
    case scan::Encoding::Utf32Le: unit = 4, lf[0] = '\n', lf[1] = lf[2] = lf[3] = 0; break;
    case scan::Encoding::Utf32Be: unit = 4, lf[0] = lf[1] = lf[2] = 0, lf[3] = '\n'; break;
    }
    // Whole code units from the text's start.
    std::uint64_t at = from - (from - layout.start) % unit;
    // Lines are mostly short: a small look first, then larger ones.
    std::vector<unsigned char> buf(kReadSize);
    std::size_t look = 1024;
    while (at + unit <= size) {
        // Never zero, as the loop condition leaves at least one unit: 7 bytes left with unit 4
        // give 4, and the last 3 end the loop.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(look, (size - at) / unit * unit));
        look = std::min(look * 4, kReadSize);
        if (!readAt(fd, buf.data(), n, at)) return std::nullopt;
        for (std::size_t i = 0; i < n; i += unit) {
            if (buf[i] == lf[0] && std::memcmp(buf.data() + i, lf, unit) == 0) return at + i + unit;
        }
        at += n;
    }
    return size;
}

}  // namespace

bool readAt(int fd, unsigned char* p, std::size_t n, std::uint64_t offset) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file, a failure here like an error; a short count only moves the
        // loop on.
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::optional<Layout> layoutOf(int fd, std::optional<scan::Encoding> requested, std::uint64_t size) {
    unsigned char head[4];
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, 4));
    if (!readAt(fd, head, n, 0)) return std::nullopt;
    const scan::ByteOrderMark bom = scan::byteOrderMarkOf(std::string_view(reinterpret_cast<const char*>(head), n));
    return Layout{scan::settledEncoding(bom, requested), static_cast<std::uint64_t>(bom.length)};
}

std::optional<LinePlan> planLines(int fd, std::optional<scan::Encoding> requested, std::uint64_t size,
                                  std::uint64_t pieceSize) {
    pieceSize = std::max<std::uint64_t>(pieceSize, 1);
    if (size < 2 * pieceSize) return std::nullopt;
    const std::optional<Layout> layout = layoutOf(fd, requested, size);
    if (!layout || layout->start >= size || !scan::splitsAtLineFeeds(layout->encoding)) return std::nullopt;
    LinePlan plan{*layout, {}};
    std::uint64_t begin = 0;
    while (begin < size) {
        std::uint64_t end = size;
        // The rest stays whole once it is under two pieces. With size 10 and pieceSize 4, a line
        // feed at byte 5 gives [0, 6); the remaining 4 bytes are under 8 and become [6, 10).
        if (size - begin >= 2 * pieceSize) {
            // The search must not begin before layout->start: lineStartFrom subtracts that from
            // its offset, and the unsigned result would wrap when pieceSize is smaller than the
            // mark.
            const std::optional<std::uint64_t> cut =
                lineStartFrom(fd, *layout, std::max(begin + pieceSize, layout->start), size);
            if (!cut) return std::nullopt;
            end = *cut;
        }
        plan.pieces.push_back({begin, end});
        begin = end;
    }
    if (plan.pieces.size() < 2) return std::nullopt;
    return plan;
}

namespace {

// How many bytes of m have their top bit set (m has no other bits): by a
// multiplication, as text::utf8StartsIn counts.
inline std::uint64_t topBits(std::uint64_t m) { return ((m >> 7) * 0x0101010101010101u) >> 56; }

// Per byte of w, its top bit where the byte is c.
inline std::uint64_t bytesEqual(std::uint64_t w, unsigned char c) {
    // A byte of x is zero where w holds c. Adding 0x7F to its low seven bits sets the top bit
    // unless they are all zero, and x brings in its own top bit. The sum is at most 0xFE, so no
    // carry disturbs the next byte.
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t x = w ^ (0x0101010101010101u * c);
    return ~(((x & kLow) + kLow) | x) & ~kLow;
}

}  // namespace

std::optional<std::vector<PiecePlace>> placesOf(int fd, const LinePlan& plan) {
    if (plan.layout.encoding != scan::Encoding::Utf8) return std::nullopt;
    std::vector<PiecePlace> places(plan.pieces.size());
    constexpr std::size_t kChunk = std::size_t{1} << 18;
    std::vector<unsigned char> buf(kChunk);
    // LFs and CRs, the CR LF pairs among them (one line end each), and the
    // bytes that begin a code point.
    std::uint64_t at = plan.layout.start, breaks = 0, pairs = 0, starts = 0;
    bool lastCr = false;  // the byte before `at` is a CR
    for (std::size_t k = 1; k < plan.pieces.size(); ++k) {
        const std::uint64_t to = plan.pieces[k].begin;
        while (at < to) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, kChunk));
            if (!readAt(fd, buf.data(), n, at)) return std::nullopt;
            const unsigned char* p = buf.data();
            // A pair split between two reads.
            if (lastCr && p[0] == '\n') ++pairs;
            std::size_t i = 0;
            for (; n - i >= 8; i += 8) {
                std::uint64_t w;
                std::memcpy(&w, p + i, 8);
                const std::uint64_t lf = bytesEqual(w, '\n'), cr = bytesEqual(w, '\r');
                breaks += topBits(lf | cr);
                // On a little-endian machine the shift lays each CR's mark over the byte after it
                // in memory. A CR in the word's last byte is shifted out, so the next line looks
                // beyond the word; at the buffer's end lastCr takes over.
                pairs += topBits((cr << 8) & lf);
                if ((cr >> 63) != 0 && n - i > 8 && p[i + 8] == '\n') ++pairs;
            }
            for (; i < n; ++i) {
                breaks += p[i] == '\n' || p[i] == '\r' ? 1u : 0u;
                if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++pairs;
            }
            starts += text::utf8Starts(p, n);
            lastCr = p[n - 1] == '\r';
            at += n;
        }
        // After the text a CR LF b CR there are 3 breaks and 1 pair, so the line is 1 + 3 - 1 = 3.
        places[k] = {1 + breaks - pairs, starts};
    }
    return places;
}

scan::Source pieceSource(int fd, const std::string& path, Piece piece, const std::atomic<bool>& stop, bool& shrank) {
    // `stop` and `shrank` are held by reference and must outlive the source.
    return scan::Source(
        [fd, pos = piece.begin, end = piece.end, &stop, &shrank](void* buf, std::size_t n) mutable -> ssize_t {
            if (stop.load(std::memory_order_relaxed)) return 0;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n, end - pos));
            if (want == 0) return 0;
            const ssize_t got = ::pread(fd, buf, want, static_cast<off_t>(pos));
            // Reached only with bytes still wanted, so 0 means the file ended early; a stop or the
            // piece's own end returns above and leaves the flag alone.
            shrank = got == 0;
            if (got > 0) pos += static_cast<std::uint64_t>(got);
            return got;
        },
        path, kReadSize);
}

void runInOrder(std::size_t n, unsigned jobs, std::size_t ahead, const std::function<void(std::size_t)>& work,
                const std::function<bool(std::size_t)>& done) {
    if (jobs <= 1 || n <= 1) {
        for (std::size_t k = 0; k < n; ++k) {
            work(k);
            if (!done(k)) return;
        }
        return;
    }
    // With 0, mayStart would never hold and this thread would wait forever.
    ahead = std::max<std::size_t>(ahead, 1);
    std::mutex m;
    std::condition_variable changed;
    std::size_t next = 0;      // the next piece to work on
    std::size_t doneUpTo = 0;  // pieces before this are done
    bool stopped = false;
    std::vector<char> finished(n, 0);
    // A piece may start once it is within `ahead` of the last one done.
    const auto mayStart = [&] { return !stopped && next < n && next < doneUpTo + ahead; };
    // Entered and left with the lock held. The piece is claimed before the lock is released, so no
    // two threads take the same one.
    const auto workOne = [&](std::unique_lock<std::mutex>& lock) {
        const std::size_t k = next++;
        lock.unlock();
        work(k);
        lock.lock();
        finished[k] = 1;
        changed.notify_all();
    };
    const auto helper = [&] {
        std::unique_lock lock(m);
        for (;;) {
            changed.wait(lock, [&] { return stopped || next >= n || mayStart(); });
            if (!mayStart()) return;
            workOne(lock);
        }
    };
    // Declared after the state the helpers use, so they are joined before it is destroyed.
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < jobs && t < n; ++t) helpers.emplace_back(helper);
    std::unique_lock lock(m);
    while (doneUpTo < n && !stopped) {
        if (finished[doneUpTo]) {
            const std::size_t k = doneUpTo;
            lock.unlock();
            const bool more = done(k);
            lock.lock();
            // Moved on only after done returns, so results still being taken count against
            // `ahead`. With ahead 3 and doneUpTo 2, pieces 2, 3 and 4 may start; 5 waits until 2
            // is done.
            ++doneUpTo;
            stopped = !more;
            changed.notify_all();
        } else if (mayStart()) {
            workOne(lock);
        } else {
            // Needs no predicate: the loop tests everything again after waking, and the lock held
            // since the last tests keeps a notification from being missed.
            changed.wait(lock);
        }
    }
    stopped = true;
    changed.notify_all();
    lock.unlock();
    // The helpers end once their current piece is worked on.
}

}  // namespace tallix::parallel
