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

#include "parallel/pieces.hpp"
#include "scan/decode.hpp"
#include "scan/reader.hpp"

namespace tallix::parallel {

namespace {

// Bytes per read of a file.
constexpr std::size_t kFileBuffer = std::size_t{1} << 16;
// Chunks per thread, so that a thread slowed by other work on the machine
// does not hold up the rest.
constexpr unsigned kChunksPerJob = 16;

// Moves a nominal cut forward to one where a chunk may begin: never inside
// a code unit, between a high and a low surrogate, or before a UTF-8
// continuation byte (at most three of them; more cannot be well-formed, and
// the chunk before meets the error). nullopt when a read fails.
std::optional<std::uint64_t> alignCut(int fd, const Layout& layout, std::uint64_t cut, std::uint64_t size) {
    unsigned char b[4];
    // A single-byte legacy encoding may be cut anywhere; a multibyte one
    // only at line starts (decodeFile plans its chunks by lines).
    if (scan::isLegacy(layout.encoding)) return cut;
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
    std::unique_ptr<Follower> follower;
    scan::ReadResult result;
};

// The tally's sink with a follower beside it: code points handed on one at
// a time reach the follower in runs.
class Followed {
public:
    Followed(Tally& tally, Follower& follower) : tally_(tally), follower_(follower) {}
    Followed(const Followed&) = delete;
    Followed& operator=(const Followed&) = delete;
    ~Followed() { flush(); }

    void operator()(CodePoint c) {
        tally_(c);
        run_[held_++] = c;
        if (held_ == run_.size()) [[unlikely]]
            flush();
    }
    void batch(const CodePoint* p, std::size_t n) {
        tally_.batch(p, n);
        flush();
        follower_.take(p, n);
    }
    void ascii(const unsigned char* p, std::size_t n) {
        tally_.ascii(p, n);
        flush();
        follower_.takeAscii(p, n);
    }
    void flush() {
        if (held_ > 0) follower_.take(run_.data(), held_);
        held_ = 0;
    }

private:
    Tally& tally_;
    Follower& follower_;
    std::array<CodePoint, 2048> run_;
    std::size_t held_ = 0;
};

// Decodes with the tally, and the follower beside it when there is one.
template <class Decode>
scan::ReadResult decodeInto(Tally& tally, Follower* follower, Decode&& decode) {
    if (follower == nullptr) return decode(tally);
    Followed followed(tally, *follower);
    return decode(followed);
}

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
    std::unique_ptr<Follower> follower = to.following != nullptr ? to.following->make() : nullptr;
    scan::ReadResult result =
        decodeInto(tally, follower.get(), [&](auto& sink) { return scan::readInput(src, name, requested, sink); });
    tally.flush();
    to.decoded = tally.decoded();
    if (follower != nullptr && result.status) {
        follower->finish(src.bytesRead());
        to.following->done(*follower);
    }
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
    const std::optional<Layout> layout = layoutOf(fd, requested, size);
    if (!layout || layout->start >= size || !scan::splitsAtLineFeeds(layout->encoding)) return sequential();

    // Where the chunks begin; the first one takes the byte-order mark.
    // Followers need chunks that begin at line starts.
    const std::uint64_t body = size - layout->start;
    const std::uint64_t pieces = std::min<std::uint64_t>(std::uint64_t{split.jobs} * kChunksPerJob, body / minChunk);
    std::vector<Chunk> chunks(1);
    if (to.following != nullptr || !scan::splitsAnywhere(layout->encoding)) {
        const std::optional<LinePlan> plan = planLines(fd, requested, size, body / pieces);
        if (!plan) return sequential();
        chunks.resize(plan->pieces.size());
        for (std::size_t k = 0; k < chunks.size(); ++k) {
            chunks[k].begin = plan->pieces[k].begin;
            chunks[k].end = plan->pieces[k].end;
        }
    } else {
        for (std::uint64_t k = 1; k < pieces; ++k) {
            const std::optional<std::uint64_t> cut = alignCut(fd, *layout, layout->start + body / pieces * k, size);
            if (!cut) return sequential();
            if (*cut <= chunks.back().begin || *cut >= size) continue;
            chunks.back().end = *cut;
            chunks.emplace_back().begin = *cut;
        }
        chunks.back().end = size;
    }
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
            scan::Source src = pieceSource(fd, path, {chunk.begin, chunk.end}, failed, shrank);
            tally.keepIn(to.sequence != nullptr ? &chunk.sequence : nullptr);
            if (to.following != nullptr) chunk.follower = to.following->make();
            chunk.result = decodeInto(tally, chunk.follower.get(), [&](auto& sink) {
                if (k == 0) return scan::readInput(src, name, requested, sink);
                scan::ReadResult r;
                r.encoding = layout->encoding;
                r.status = scan::decodeAs(layout->encoding, src, name, static_cast<std::int64_t>(chunk.begin), sink);
                return r;
            });
            chunk.decoded = tally.decoded() - base;
            if (!chunk.result.status || shrank) failed = true;
            if (chunk.follower != nullptr && !failed) chunk.follower->finish(chunk.end - chunk.begin);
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
        scan::Source src = pieceSource(fd, path, {0, std::numeric_limits<std::uint64_t>::max()}, never, shrank);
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
    if (to.following != nullptr) {
        for (Chunk& chunk : chunks) to.following->done(*chunk.follower);
    }
    return std::move(chunks[0].result);
}

}  // namespace tallix::parallel
