#include "pipeline/read.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <utility>

#include "parallel/pieces.hpp"
#include "pipeline/prescan.hpp"
#include "scan/reader.hpp"
#include "scan/source.hpp"

namespace tallix::pipeline {

namespace {

// The decoders' sink: single code points gathered into runs, runs and
// ASCII stretches handed on whole.
class Feed {
public:
    explicit Feed(Consumer& to) : to_(to) {}
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    void operator()(CodePoint c) {
        buf_[n_++] = c;
        if (n_ == buf_.size()) [[unlikely]]
            flush();
    }
    void batch(const CodePoint* p, std::size_t n) {
        flush();
        to_.codePoints(p, n);
    }
    void ascii(const unsigned char* p, std::size_t n) {
        flush();
        to_.ascii(p, n);
    }
    void utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) {
        flush();
        to_.utf8(bytes, size, p, n);
    }
    bool bytesSuffice() const { return to_.bytesSuffice(); }
    void flush() {
        if (n_ > 0) to_.codePoints(buf_.data(), n_);
        n_ = 0;
    }

private:
    Consumer& to_;
    std::array<CodePoint, 4096> buf_;
    std::size_t n_ = 0;
};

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

// What reading an input or a piece on some thread left.
struct Read {
    std::unique_ptr<Consumer> part;
    std::uint64_t bytes = 0;
    scan::ReadResult result;
    Stop stop;
    Begin begin;
    bool shrank = false;
    bool deferred = false;  // read at its turn instead
};

// Decodes an input from its first byte into `to`, begun as an input with
// what a read through found.
Read readWhole(scan::Source& source, std::string_view name, std::optional<scan::Encoding> requested, Consumer& to,
               const Prescan& prescan = {}) {
    Read r;
    const scan::ByteOrderMark bom = scan::detectByteOrderMark(source);
    const scan::Encoding settled = scan::settledEncoding(bom, requested);
    r.begin = {name, settled, scan::unitWidth(settled), static_cast<std::uint64_t>(bom.length), Begin::Kind::Input};
    r.begin.wellFormed = prescan.wellFormed;
    r.begin.nulEarly = prescan.nulEarly;
    to.begin(r.begin);
    Feed feed(to);
    r.result = scan::readInput(source, name, requested, feed);
    feed.flush();
    r.stop = to.where();
    r.bytes = source.bytesRead();
    return r;
}

class Run {
public:
    Run(const Request& request, Consumer& consumer, const Hooks& hooks)
        : request_(request), consumer_(consumer), hooks_(hooks) {}

    Outcome all() {
        static const std::vector<std::string> kStdinOnly{"-"};
        if (request_.names.empty() && request_.none) return {};
        const std::vector<std::string>& names = request_.names.empty() ? kStdinOnly : request_.names;
        if (request_.jobs <= 1 || names.size() < 2 || request_.aheadBelow == 0) {
            for (const std::string& name : names) {
                if (!more(one(name))) break;
            }
            return std::move(outcome_);
        }
        // Several inputs: small files are read ahead on the run's threads,
        // and every input is taken in input order.
        std::vector<std::unique_ptr<Read>> early(names.size());
        parallel::runInOrder(
            names.size(), request_.jobs, 2 * std::size_t{request_.jobs},
            [&](std::size_t k) { early[k] = ahead(names[k]); },
            [&](std::size_t k) {
                const std::unique_ptr<Read> r = std::move(early[k]);
                return more(r != nullptr ? taken(names[k], *r) : one(names[k]));
            });
        return std::move(outcome_);
    }

private:
    // Takes an input's final status: false ends the run.
    bool more(Status s) {
        if (!s) {
            if (!request_.keepGoing) {
                outcome_.status = std::move(s);
                return false;
            }
            ++outcome_.failures;
            if (hooks_.failed) hooks_.failed(s.error());
        }
        if (std::optional<Status> halted = consumer_.halted()) {
            outcome_.status = std::move(*halted);
            return false;
        }
        return true;
    }

    // The error placed, or the warnings told; then the consumer's answer.
    Status settled(scan::ReadResult result, std::string_view name, const Stop& stop, std::uint64_t bytes) {
        Diagnostics told;
        Status s = settle(std::move(result), name, request_.encoding.has_value(), stop, told);
        if (hooks_.told) {
            for (const Diagnostic& d : told) hooks_.told(d);
        }
        return consumer_.end(std::move(s), bytes);
    }

    // Reads one input at its turn.
    Status one(const std::string& name) {
        if (hooks_.reading) hooks_.reading(name);
        if (name == "-") {
            scan::Source source(request_.stdinFd, "/dev/stdin");
            Read r = readWhole(source, name, request_.encoding, consumer_);
            return settled(std::move(r.result), name, r.stop, r.bytes);
        }
        Result<int> opened = openInput(name);
        if (!opened) return std::unexpected(std::move(opened.error()));
        const FileDescriptor fd(*opened);
        const Prescan prescan = prescanned(fd.get());
        if (std::optional<parallel::LinePlan> plan = piecesOf(fd.get())) {
            std::optional<std::vector<parallel::PiecePlace>> places;
            if (!request_.placePieces || (places = parallel::placesOf(fd.get(), *plan))) {
                return inPieces(fd.get(), name, *plan, places ? &*places : nullptr, prescan);
            }
        }
        if (std::optional<scan::ReadResult> result = consumer_.readFile(fd.get(), name)) {
            return settled(std::move(*result), name, consumer_.where(), 0);
        }
        scan::Source source(fd.get(), name);
        Read r = readWhole(source, name, request_.encoding, consumer_, prescan);
        return settled(std::move(r.result), name, r.stop, r.bytes);
    }

    // What reading the regular file open on `fd` through found, when asked
    // for; nothing for other inputs and encodings, for a file that says it
    // is empty (one of /proc may not be, and an empty one finds nothing to
    // hold), and for a file larger than half the memory, which the page
    // cache could not keep between the two reads: it would be read from the
    // disk twice.
    Prescan prescanned(int fd) const {
        static const std::uint64_t kCacheable = [] {
            const long pages = ::sysconf(_SC_PHYS_PAGES);
            const long page = ::sysconf(_SC_PAGESIZE);
            return pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 2
                                         : std::numeric_limits<std::uint64_t>::max();
        }();
        struct stat st {};
        if (!request_.prescan || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
            static_cast<std::uint64_t>(st.st_size) > kCacheable)
            return {};
        return prescanFile(fd, request_.encoding, request_.nulWindow, request_.jobs).value_or(Prescan{});
    }

    // Reads a small regular file into a part of its own, on any thread;
    // null for every other input, read at its turn (standard input, pipes
    // and devices are never read early; a file that cannot be opened fails
    // at its turn).
    std::unique_ptr<Read> ahead(const std::string& name) {
        struct stat st {};
        if (name == "-" || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_size) >= request_.aheadBelow)
            return nullptr;
        std::unique_ptr<Consumer> part = consumer_.fork();
        if (part == nullptr) return nullptr;
        Result<int> opened = openInput(name);
        if (!opened) return nullptr;
        const FileDescriptor fd(*opened);
        scan::Source source(fd.get(), name);
        auto r = std::make_unique<Read>(readWhole(source, name, request_.encoding, *part));
        (void)part->end(r->result.status, r->bytes);
        if (!part->kept()) return nullptr;
        r->part = std::move(part);
        return r;
    }

    // Takes an input read ahead, at its turn.
    Status taken(const std::string& name, Read& r) {
        if (hooks_.reading) hooks_.reading(name);
        consumer_.begin(r.begin);
        consumer_.follow(*r.part);
        r.part.reset();
        return settled(std::move(r.result), name, r.stop, r.bytes);
    }

    // The pieces a large regular file is read in; nullopt when it is not
    // worth splitting.
    std::optional<parallel::LinePlan> piecesOf(int fd) {
        struct stat st {};
        if (request_.pieceSize == 0 || request_.jobs <= 1 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return parallel::planLines(fd, request_.encoding, static_cast<std::uint64_t>(st.st_size), request_.pieceSize);
    }

    // Reads piece k (from its first byte to the file's end when `toEnd`)
    // into `to`, begun there.
    void readPiece(int fd, const std::string& name, const parallel::LinePlan& plan, std::size_t k, bool toEnd,
                   Consumer& to, Begin::Kind kind, Read& r, const parallel::PiecePlace& place = {}) {
        const scan::Encoding encoding = plan.layout.encoding;
        to.begin({name, encoding, scan::unitWidth(encoding), k == 0 ? plan.layout.start : plan.pieces[k].begin, kind,
                  place.line, place.index});
        parallel::Piece piece = plan.pieces[k];
        if (toEnd) piece.end = std::numeric_limits<std::uint64_t>::max();
        const std::atomic<bool> never{false};
        scan::Source source = parallel::pieceSource(fd, name, piece, never, r.shrank);
        Feed feed(to);
        r.result = parallel::decodePiece(plan, k, source, name, request_.encoding, feed);
        feed.flush();
        r.stop = to.where();
        r.bytes = source.bytesRead();
    }

    // Reads the file open on `fd` in the pieces of `plan` on the run's
    // threads, taking them in input order. What the consumer takes, and the
    // first error, are those of one reader reading the file from its first
    // byte: a piece that fails, or finds the file shorter than it was, is
    // read again on this thread from its first byte to the file's end, and
    // nothing after it is taken.
    Status inPieces(int fd, const std::string& name, const parallel::LinePlan& plan,
                    const std::vector<parallel::PiecePlace>* places, const Prescan& prescan) {
        const scan::Encoding encoding = plan.layout.encoding;
        Begin split{name, encoding, scan::unitWidth(encoding), plan.layout.start, Begin::Kind::Split};
        split.wellFormed = prescan.wellFormed;
        split.nulEarly = prescan.nulEarly;
        consumer_.begin(split);
        std::vector<Read> pieces(plan.pieces.size());
        std::atomic<bool> failed{false};
        scan::ReadResult answer;  // the first piece's, with the first error
        std::uint64_t bytes = 0;
        parallel::runInOrder(
            pieces.size(), request_.jobs, 4 * std::size_t{request_.jobs},
            [&](std::size_t k) {
                Read& r = pieces[k];
                const parallel::Piece& piece = plan.pieces[k];
                // After a fault only the pieces before it are wanted, and
                // those are read at their turn.
                std::unique_ptr<Consumer> part;
                if (failed.load(std::memory_order_relaxed) || piece.end - piece.begin > request_.pieceHeld ||
                    (part = consumer_.fork()) == nullptr) {
                    r.deferred = true;
                    return;
                }
                readPiece(fd, name, plan, k, false, *part, Begin::Kind::Input, r,
                          places != nullptr ? (*places)[k] : parallel::PiecePlace{});
                (void)part->end(r.result.status, r.bytes);
                if (!part->kept()) {
                    r.deferred = true;
                    return;
                }
                r.part = std::move(part);
                if (!r.result.status || r.shrank) failed = true;
            },
            [&](std::size_t k) {
                Read& r = pieces[k];
                bool more = true;
                if (r.deferred) {
                    readPiece(fd, name, plan, k, false, consumer_, Begin::Kind::Piece, r);
                    more = r.result.status && !r.shrank;
                } else if (!r.result.status || r.shrank) {
                    r.part.reset();
                    readPiece(fd, name, plan, k, true, consumer_, Begin::Kind::Piece, r);
                    more = false;
                } else {
                    consumer_.follow(*r.part);
                    r.part.reset();
                }
                bytes += r.bytes;
                if (k == 0) {
                    answer = std::move(r.result);
                } else if (!r.result.status) {
                    answer.status = std::move(r.result.status);
                }
                return more && !consumer_.halted();
            });
        return settled(std::move(answer), name, consumer_.where(), bytes);
    }

    const Request& request_;
    Consumer& consumer_;
    const Hooks& hooks_;
    Outcome outcome_;
};

}  // namespace

Outcome readInputs(const Request& request, Consumer& consumer, const Hooks& hooks) {
    return Run(request, consumer, hooks).all();
}

}  // namespace tallix::pipeline
