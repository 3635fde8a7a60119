#include "parallel/decode_input.hpp"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "parallel/tally.hpp"
#include "scan/decode.hpp"

namespace tallix::parallel {

namespace {

// Reads of a regular file: large, few.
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

// Runs the decoder of `label` from `start`, the offset of the source's next
// byte, which begins a sequence.
template <class Sink>
Status decodeAs(std::string_view label, scan::Source& src, std::string_view name, std::int64_t start, Sink& sink) {
    using scan::ByteOrder;
    if (label == scan::kUTF32BE) return scan::readUTF32(src, name, start, ByteOrder::big, sink);
    if (label == scan::kUTF32LE) return scan::readUTF32(src, name, start, ByteOrder::little, sink);
    if (label == scan::kUTF16BE) return scan::readUTF16(src, name, start, ByteOrder::big, sink);
    if (label == scan::kUTF16LE) return scan::readUTF16(src, name, start, ByteOrder::little, sink);
    return scan::readUTF8(src, name, start, sink);
}

// The encoding the whole file is decoded with, and where its text begins;
// as scan::Reader settles them.
struct Layout {
    std::string_view label;
    std::uint64_t start = 0;
};

std::optional<Layout> layoutOf(int fd, const std::string& path, std::string_view canonical, std::uint64_t size) {
    unsigned char head[4];
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, 4));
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
    const scan::BOM bom = scan::detectBOM(src);
    Layout layout{bom.label, static_cast<std::uint64_t>(bom.length)};
    if (bom.length == 0 && !canonical.empty()) {
        for (const std::string_view label :
             {scan::kUTF8, scan::kUTF16LE, scan::kUTF16BE, scan::kUTF32LE, scan::kUTF32BE}) {
            if (canonical == label) layout.label = label;
        }
    }
    return layout;
}

// Moves a nominal cut forward to one where a chunk may begin: never inside
// a code unit, between a high and a low surrogate, or before a UTF-8
// continuation byte (at most three of them; more cannot be well-formed, and
// the first chunk to meet them reports it). nullopt when a read fails.
std::optional<std::uint64_t> alignCut(int fd, const Layout& layout, std::uint64_t cut, std::uint64_t size) {
    unsigned char b[4];
    if (layout.label == scan::kUTF32LE || layout.label == scan::kUTF32BE) {
        return cut - (cut - layout.start) % 4;
    }
    if (layout.label == scan::kUTF16LE || layout.label == scan::kUTF16BE) {
        cut -= (cut - layout.start) % 2;
        if (cut < layout.start + 2) return cut;
        if (!readAt(fd, b, 2, cut - 2)) return std::nullopt;
        const unsigned unit = layout.label == scan::kUTF16BE ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0];
        return unit >= 0xD800 && unit <= 0xDBFF ? cut + 2 : cut;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - cut, 3));
    if (!readAt(fd, b, n, cut)) return std::nullopt;
    std::size_t k = 0;
    while (k < n && (b[k] & 0xC0) == 0x80) ++k;
    return cut + k;
}

// One piece of the file and what decoding it left.
struct Chunk {
    std::uint64_t begin = 0, end = 0;
    report::CodePointSequence sequence;
    scan::ReaderResult result;
};

// What one thread counted, over all the chunks it took.
struct Worker {
    std::unique_ptr<report::CodePointCounts> counts;
    std::uint64_t decoded = 0;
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

scan::ReaderResult decodeStream(scan::Source& src, std::string_view name, std::string_view encoding, Destination& to) {
    Tally tally(to.counts, to.sequence);
    scan::ReaderResult result = scan::Reader(src, name, encoding, tally);
    tally.flush();
    to.decoded = tally.decoded();
    return result;
}

scan::ReaderResult decodeFile(int fd, const std::string& path, std::string_view name, std::string_view encoding,
                              const Split& split, Destination& to) {
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const auto size = static_cast<std::uint64_t>(regular ? st.st_size : 0);
    const std::uint64_t minChunk = std::max<std::uint64_t>(split.minChunk, 1);
    const auto sequential = [&] {
        scan::Source src(fd, path, regular ? kFileBuffer : scan::Source::kDefaultCapacity);
        return decodeStream(src, name, encoding, to);
    };
    if (!regular || split.jobs <= 1 || size / minChunk < 2) return sequential();
    const auto canonical = scan::NormalizeEncoding(encoding);
    if (!canonical) return sequential();
    const std::optional<Layout> layout = layoutOf(fd, path, *canonical, size);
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

    // Threads count into tables of their own; chunks keep their sequences.
    // At the first failure every thread stops: the file is then read again
    // on one thread, which leaves exactly the counts, the sequence and the
    // first error that reading it in order gives.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto decodeChunk = [&](Chunk& chunk, bool first, Tally& tally) {
        std::uint64_t pos = chunk.begin;
        bool shrank = false;
        scan::Source src(
            [&](void* buf, std::size_t n) -> ssize_t {
                if (failed.load(std::memory_order_relaxed)) return 0;
                const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n, chunk.end - pos));
                if (want == 0) return 0;
                const ssize_t got = ::pread(fd, buf, want, static_cast<off_t>(pos));
                shrank = got == 0;
                if (got > 0) pos += static_cast<std::uint64_t>(got);
                return got;
            },
            path, kFileBuffer);
        tally.keepIn(to.sequence != nullptr ? &chunk.sequence : nullptr);
        if (first) {
            chunk.result = scan::Reader(src, name, encoding, tally);
        } else {
            chunk.result.label = layout->label;
            chunk.result.status = decodeAs(layout->label, src, name, static_cast<std::int64_t>(chunk.begin), tally);
        }
        if (!chunk.result.status || shrank) failed = true;
    };
    const std::size_t threads = std::min<std::size_t>(split.jobs, chunks.size());
    std::vector<Worker> workers(threads);
    const auto work = [&](Worker& worker) {
        worker.counts = std::make_unique<report::CodePointCounts>();
        Tally tally(*worker.counts, nullptr);
        for (std::size_t k; !failed && (k = next.fetch_add(1)) < chunks.size();) decodeChunk(chunks[k], k == 0, tally);
        tally.flush();
        worker.decoded = tally.decoded();
    };
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, std::ref(workers[t]));
        work(workers[0]);
    }
    if (failed) {
        std::uint64_t pos = 0;
        scan::Source src(
            [&](void* buf, std::size_t n) -> ssize_t {
                const ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(pos));
                if (got > 0) pos += static_cast<std::uint64_t>(got);
                return got;
            },
            path, kFileBuffer);
        return decodeStream(src, name, encoding, to);
    }

    for (Worker& worker : workers) {
        worker.counts->forEach([&](CodePoint c, std::uint64_t n) { to.counts.add(c, n); });
        to.decoded += worker.decoded;
    }
    if (to.sequence != nullptr) {
        for (Chunk& chunk : chunks) {
            chunk.sequence.forEach([&](CodePoint c) {
                to.sequence->push(c);
                return true;
            });
            chunk.sequence = {};
        }
    }
    return std::move(chunks[0].result);
}

}  // namespace tallix::parallel
