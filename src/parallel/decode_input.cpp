#include "parallel/decode_input.hpp"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "scan/decode.hpp"

namespace tallix::parallel {

namespace {

// Bytes per read of a file.
constexpr std::size_t kFileBuffer = std::size_t{1} << 16;
// Chunks per thread, so that a thread slowed by other work on the machine
// does not hold up the rest.
constexpr unsigned kChunksPerJob = 4;

// Reads p[0..n) at `offset`; false on a failed or short read.
bool readAt(int fd, unsigned char* p, std::size_t n, std::uint64_t offset) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// A source over the file from `pos` up to `end`, by positioned reads; it
// answers the end early once `stop` is set, and sets `shrank` when the file
// ends before `end`.
scan::Source rangeSource(int fd, const std::string& path, std::uint64_t pos, std::uint64_t end,
                         const std::atomic<bool>& stop, bool& shrank) {
    return scan::Source(
        [fd, pos, end, &stop, &shrank](void* buf, std::size_t n) mutable -> ssize_t {
            if (stop.load(std::memory_order_relaxed)) return 0;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n, end - pos));
            if (want == 0) return 0;
            const ssize_t got = ::pread(fd, buf, want, static_cast<off_t>(pos));
            shrank = got == 0;
            if (got > 0) pos += static_cast<std::uint64_t>(got);
            return got;
        },
        path, kFileBuffer);
}

// Runs the decoder of `encoding` from `start`, the offset of the source's
// next byte, which begins a sequence.
template <class Sink>
Status decodeAs(scan::Encoding encoding, scan::Source& src, std::string_view name, std::int64_t start, Sink& sink) {
    using scan::ByteOrder;
    switch (encoding) {
    case scan::Encoding::Utf8: break;
    case scan::Encoding::Utf16Le: return scan::readUTF16(src, name, start, ByteOrder::Little, sink);
    case scan::Encoding::Utf16Be: return scan::readUTF16(src, name, start, ByteOrder::Big, sink);
    case scan::Encoding::Utf32Le: return scan::readUTF32(src, name, start, ByteOrder::Little, sink);
    case scan::Encoding::Utf32Be: return scan::readUTF32(src, name, start, ByteOrder::Big, sink);
    }
    return scan::readUTF8(src, name, start, sink);
}

// The encoding the whole file is decoded with, and where its text begins,
// as scan::readInput settles them.
struct Layout {
    scan::Encoding encoding;
    std::uint64_t start;
};

std::optional<Layout> layoutOf(int fd, const std::string& path, std::optional<scan::Encoding> requested,
                               std::uint64_t size) {
    unsigned char head[4];
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, 4));
    if (!readAt(fd, head, n, 0)) return std::nullopt;
    std::size_t pos = 0;
    scan::Source src(
        [&](void* buf, std::size_t want) -> ssize_t {
            const std::size_t k = std::min(want, n - pos);
            std::copy_n(head + pos, k, static_cast<unsigned char*>(buf));
            pos += k;
            return static_cast<ssize_t>(k);
        },
        path, 4);
    const scan::ByteOrderMark bom = scan::detectByteOrderMark(src);
    return Layout{bom.length > 0 || !requested ? bom.encoding : *requested, static_cast<std::uint64_t>(bom.length)};
}

// Moves a nominal cut forward to one where a chunk may begin: never inside
// a code unit, between a high and a low surrogate, or before a UTF-8
// continuation byte (at most three of them; more cannot be well-formed, and
// the chunk before meets the error). nullopt when a read fails.
std::optional<std::uint64_t> alignCut(int fd, const Layout& layout, std::uint64_t cut, std::uint64_t size) {
    unsigned char b[4];
    switch (layout.encoding) {
    case scan::Encoding::Utf32Le:
    case scan::Encoding::Utf32Be: return cut - (cut - layout.start) % 4;
    case scan::Encoding::Utf16Le:
    case scan::Encoding::Utf16Be: {
        cut -= (cut - layout.start) % 2;
        if (cut < layout.start + 2) return cut;
        if (!readAt(fd, b, 2, cut - 2)) return std::nullopt;
        const unsigned unit = layout.encoding == scan::Encoding::Utf16Be ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0];
        return unit >= 0xD800 && unit <= 0xDBFF ? cut + 2 : cut;
    }
    case scan::Encoding::Utf8: break;
    }
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size - cut, 3));
    if (!readAt(fd, b, n, cut)) return std::nullopt;
    std::size_t k = 0;
    while (k < n && (b[k] & 0xC0) == 0x80) ++k;
    return cut + k;
}

// One piece of the file and what decoding it left.
struct Chunk {
    std::uint64_t begin = 0, end = 0;
    scan::CodePointSequence sequence;
    std::uint64_t decoded = 0;
    std::array<std::uint64_t, 4> nuls{};  // by index in the chunk, modulo 4
    scan::ReadResult result;
};

// What one thread counted, over all the chunks it took.
struct Worker {
    std::unique_ptr<scan::CodePointCounts> counts;
};

}  // namespace

unsigned availableCpus() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

scan::ReadResult decodeStream(scan::Source& src, std::string_view name, std::optional<scan::Encoding> requested,
                              Destination& to) {
    Tally tally(to.counts, to.sequence, to.note);
    scan::ReadResult result = scan::readInput(src, name, requested, tally);
    tally.flush();
    to.decoded = tally.decoded();
    return result;
}

scan::ReadResult decodeFile(int fd, const std::string& path, std::string_view name,
                            std::optional<scan::Encoding> requested, const Split& split, Destination& to) {
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const auto size = static_cast<std::uint64_t>(regular ? st.st_size : 0);
    const std::uint64_t minChunk = std::max<std::uint64_t>(split.minChunk, 1);
    const auto sequential = [&] {
        scan::Source src(fd, path, kFileBuffer);
        return decodeStream(src, name, requested, to);
    };
    if (!regular || split.jobs <= 1 || size / minChunk < 2) return sequential();
    const std::optional<Layout> layout = layoutOf(fd, path, requested, size);
    if (!layout || layout->start >= size) return sequential();

    // Where the chunks begin; the first one takes the byte-order mark.
    const std::uint64_t body = size - layout->start;
    const std::uint64_t pieces = std::min<std::uint64_t>(std::uint64_t{split.jobs} * kChunksPerJob, body / minChunk);
    std::vector<Chunk> chunks(1);
    for (std::uint64_t k = 1; k < pieces; ++k) {
        const std::optional<std::uint64_t> cut = alignCut(fd, *layout, layout->start + body / pieces * k, size);
        if (!cut) return sequential();
        if (*cut <= chunks.back().begin || *cut >= size) continue;
        chunks.back().end = *cut;
        chunks.emplace_back().begin = *cut;
    }
    chunks.back().end = size;
    if (chunks.size() < 2) return sequential();

    // Threads count into tables of their own; chunks keep their sequences
    // and NUL positions. At the first failure every thread stops: the file
    // is then read again on one thread, which leaves exactly the counts, the
    // sequence, the notes and the first error that reading it in order gives.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&](Worker& worker) {
        worker.counts = std::make_unique<scan::CodePointCounts>();
        Chunk* current = nullptr;
        std::uint64_t base = 0;  // the tally's count where the chunk began
        Tally tally(*worker.counts, nullptr, [&](CodePoint c, std::uint64_t index) {
            if (c == 0) ++current->nuls[(index - base) & 3];
        });
        for (std::size_t k; !failed && (k = next.fetch_add(1)) < chunks.size();) {
            Chunk& chunk = chunks[k];
            current = &chunk;
            base = tally.decoded();
            bool shrank = false;
            scan::Source src = rangeSource(fd, path, chunk.begin, chunk.end, failed, shrank);
            tally.keepIn(to.sequence != nullptr ? &chunk.sequence : nullptr);
            if (k == 0) {
                chunk.result = scan::readInput(src, name, requested, tally);
            } else {
                chunk.result.encoding = layout->encoding;
                chunk.result.status =
                    decodeAs(layout->encoding, src, name, static_cast<std::int64_t>(chunk.begin), tally);
            }
            chunk.decoded = tally.decoded() - base;
            if (!chunk.result.status || shrank) failed = true;
        }
        tally.flush();
    };
    const std::size_t threads = std::min<std::size_t>(split.jobs, chunks.size());
    std::vector<Worker> workers(threads);
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, std::ref(workers[t]));
        work(workers[0]);
    }
    if (failed) {
        const std::atomic<bool> never{false};
        bool shrank = false;
        scan::Source src = rangeSource(fd, path, 0, std::numeric_limits<std::uint64_t>::max(), never, shrank);
        return decodeStream(src, name, requested, to);
    }

    for (const Worker& worker : workers) to.counts.addAll(*worker.counts);
    std::array<std::uint64_t, 4> nuls{};
    for (Chunk& chunk : chunks) {
        for (std::size_t r = 0; r < 4; ++r) nuls[(to.decoded + r) & 3] += chunk.nuls[r];
        to.decoded += chunk.decoded;
        if (to.sequence != nullptr) {
            chunk.sequence.forEach([&](CodePoint c) {
                to.sequence->push(c);
                return true;
            });
            chunk.sequence = {};
        }
    }
    if (to.nuls) to.nuls(nuls);
    return std::move(chunks[0].result);
}

}  // namespace tallix::parallel
