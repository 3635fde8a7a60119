// The check and the inventory: every input is read as for the report, with
// the same messages (and --keep-going), and its code points go to the
// checker or the inventory instead of the counts.
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "app/stages.hpp"
#include "app/terminal.hpp"
#include "check/checker.hpp"
#include "check/held.hpp"
#include "check/inventory.hpp"
#include "check/output.hpp"
#include "parallel/decode_input.hpp"
#include "parallel/pieces.hpp"
#include "pipeline/settle.hpp"
#include "scan/encoding.hpp"
#include "scan/reader.hpp"
#include "text/writer.hpp"
#include "version/version.hpp"

namespace tallix::app {
namespace {

using pipeline::Stop;

// What a decoded input leaves: its error, placed where decoding stopped, or
// the warnings it calls for, said in the log as for the report.
Status settle(scan::ReadResult result, const std::string& name, bool requested, const Stop& stop, Logger& log) {
    pipeline::Diagnostics told;
    Status s = pipeline::settle(std::move(result), name, requested, stop, told);
    for (const pipeline::Diagnostic& d : told) tell(log, d);
    return s;
}

// Decodes one input: `decode(source, name, start, label)` runs the reader
// and answers its result; `stop()` tells where decoding stopped.
template <class Decode, class StopAt>
Status readOne(scan::Source& source, const std::string& name, std::optional<scan::Encoding> encoding, Logger& log,
               Decode&& decode, StopAt&& stop) {
    // The encoding the reader will settle on, for the byte offsets.
    const scan::ByteOrderMark bom = scan::detectByteOrderMark(source);
    const scan::Encoding settled = scan::settledEncoding(bom, encoding);
    scan::ReadResult result = decode(source, name, static_cast<std::uint64_t>(bom.length), scan::label(settled));
    return settle(std::move(result), name, encoding.has_value(), stop(), log);
}

// A small file checked ahead of its turn on another thread: what it found
// and how its decoding ended, to be written at its turn.
struct CheckedAhead {
    std::vector<check::Finding> found;
    check::Position stopped;  // where decoding stopped
    scan::NulPattern nuls{};
    scan::ReadResult result;
};

// Reading ahead: `read(name)` checks a small regular file, or answers null
// to leave the input to its turn; `take(name, checked)` writes what it
// found at its turn and answers how it ended.
struct ReadAhead {
    unsigned jobs = 1;
    std::function<std::unique_ptr<CheckedAhead>(const std::string& name)> read;
    std::function<Status(const std::string& name, CheckedAhead& checked)> take;
};

// Reads each input in turn; stops at the first failure, or with
// --keep-going logs it and goes on. A named file goes first to
// `split(fd, name)`, which answers nullopt when it leaves the file to be
// read as a stream. Every input that was decoded, in full or not, ends with
// `conclude(status)`, which answers its final status. Answers the failure
// that stopped it and the number left out.
template <class Decode, class StopAt, class Split, class Conclude>
std::pair<Status, std::uint64_t> readAll(const Options& options, const CheckInputs& inputs, const RunIO& io,
                                         Logger& log, const text::Writer& out, Decode&& decode, StopAt&& stop,
                                         Split&& split, Conclude&& conclude, const ReadAhead& ahead = {}) {
    std::uint64_t failures = 0;
    // With --keep-going a failed input is logged and left out.
    const auto judged = [&](Status s) -> Status {
        if (!s && options.keepGoing) {
            log.error(s.error());
            ++failures;
            return {};
        }
        return s;
    };
    const auto one = [&](const std::string& name) -> Status {
        Status s;
        if (name == "-" || (inputs.names.empty() && !inputs.none)) {
            scan::Source source(io.in, "/dev/stdin");
            s = conclude(readOne(source, name, inputs.encoding, log, decode, stop));
        } else {
            if (Result<int> opened = pipeline::openInput(name); !opened) {
                s = std::unexpected(std::move(opened.error()));
            } else {
                const int fd = *opened;
                if (std::optional<Status> pieces = split(fd, name)) {
                    s = conclude(std::move(*pieces));
                } else {
                    scan::Source source(fd, name);
                    s = conclude(readOne(source, name, inputs.encoding, log, decode, stop));
                }
                ::close(fd);
            }
        }
        return judged(std::move(s));
    };
    if (inputs.names.empty()) {
        if (inputs.none) return {Status{}, 0};
        return {one("-"), failures};
    }
    const std::vector<std::string>& names = inputs.names;
    if (!ahead.read || ahead.jobs <= 1 || names.size() < 2) {
        for (const std::string& name : names) {
            if (Status s = one(name); !s) return {std::move(s), failures};
            if (out.brokenPipe()) break;
        }
        return {Status{}, failures};
    }
    // Small files are read ahead of their turn on the run's threads; each
    // input is taken in input order.
    std::vector<std::unique_ptr<CheckedAhead>> early(names.size());
    Status stoppedBy;
    parallel::runInOrder(
        names.size(), ahead.jobs, 2 * std::size_t{ahead.jobs}, [&](std::size_t k) { early[k] = ahead.read(names[k]); },
        [&](std::size_t k) {
            const std::unique_ptr<CheckedAhead> r = std::move(early[k]);
            Status s = r != nullptr ? judged(conclude(ahead.take(names[k], *r))) : one(names[k]);
            if (!s) {
                stoppedBy = std::move(s);
                return false;
            }
            return !out.brokenPipe();
        });
    return {std::move(stoppedBy), failures};
}

// Pieces of a large file checked ahead, on other threads, of their turn to
// be written: about this many bytes each, each beginning at a line start.
// A piece much longer than that (a very long line) is checked at its turn,
// writing as it goes, so that what is held stays bounded.
constexpr std::uint64_t kCheckPiece = std::uint64_t{256} << 10;
constexpr std::uint64_t kHeldPiece = 4 * kCheckPiece;

// The findings of the pieces of one file on their way to the run's output,
// in input order: positions moved down by the lines and code points of the
// pieces before, and the nfc finding made once for the file, as one checker
// reading the whole file makes it.
class PieceRelay final : public check::FindingSink {
public:
    explicit PieceRelay(check::FindingSink& out) : out_(out) {}

    void finding(const check::Finding& f) override {
        if (f.cls == check::Class::Nfc) {
            if (nfcMade_) return;
            nfcMade_ = true;
        }
        check::Finding moved = f;
        moved.pos = placed(f.pos);
        out_.finding(moved);
    }

    // A position within the current piece, placed in the file.
    check::Position placed(check::Position p) const {
        p.line += lines_;
        p.index += index_;
        return p;
    }

    // The current piece ended at `end` (its position after the last code
    // point, a line start) with the NULs `nuls`, counted from its start; the
    // next one begins there.
    void moveOn(const check::Position& end, const scan::NulPattern& nuls) {
        for (std::size_t r = 0; r < 4; ++r) nuls_[(index_ + r) & 3] += nuls[r];
        lines_ += end.line - 1;
        index_ += end.index;
    }

    // The NULs and code points of the pieces moved on from.
    const scan::NulPattern& nuls() const { return nuls_; }
    std::uint64_t codePoints() const { return index_; }

private:
    check::FindingSink& out_;
    std::uint64_t lines_ = 0;
    std::uint64_t index_ = 0;
    bool nfcMade_ = false;
    scan::NulPattern nuls_{};
};

// Findings held for a piece checked ahead of its turn.
// At most kHeldFindings of them: a piece or file that finds more is checked
// again at its turn, writing as it goes, so that what is held stays bounded
// whatever the text (every character of a CJK text is found by nonascii).
constexpr std::size_t kHeldFindings = 2048;

class Held final : public check::FindingSink {
public:
    void finding(const check::Finding& f) override {
        if (found.size() == kHeldFindings) {
            full.store(true, std::memory_order_relaxed);
            return;
        }
        found.push_back(f);
    }
    std::vector<check::Finding> found;
    std::atomic<bool> full{false};  // findings were left out
};

// What checking one piece left.
struct PieceCheck {
    std::vector<check::Finding> found;
    check::Position end;  // the position after its last code point
    scan::NulPattern nuls{};
    scan::ReadResult result;
    bool shrank = false;
    bool deferred = false;  // too long to hold: checked at its turn
};

// The pieces a large regular file open on `fd` is checked in, on `jobs`
// threads; nullopt when it is not worth splitting.
std::optional<parallel::LinePlan> piecesOf(int fd, const std::string& name, std::optional<scan::Encoding> encoding,
                                           unsigned jobs) {
    struct stat st {};
    if (jobs <= 1 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return parallel::planLines(fd, name, encoding, static_cast<std::uint64_t>(st.st_size), kCheckPiece);
}

// Checks the file open on `fd` in the pieces of `plan` on up to `jobs`
// threads, writing its findings to `relay` in input order; sets `stopped`
// to where a decoding error stopped it. The findings, counts and first
// error are those of one checker reading the file from its first byte: a
// piece that fails, or finds the file shorter than it was, is read again on
// this thread from its first byte to the file's end, and nothing after it
// is taken.
scan::ReadResult checkInPieces(int fd, const std::string& name, const parallel::LinePlan& plan,
                               std::optional<scan::Encoding> encoding, unsigned jobs, const check::CheckConfig& config,
                               PieceRelay& relay, const text::Writer& out, check::Position& stopped) {
    const std::string_view label = scan::label(plan.layout.encoding);
    const std::atomic<bool> never{false};

    // Checks piece k, or the file from piece k on when `toEnd`, into `sink`.
    // Reading stops early once `stop` is set.
    const auto checkPiece = [&](std::size_t k, bool toEnd, check::FindingSink& sink, const std::atomic<bool>& stop,
                                PieceCheck& r) {
        check::Checker checker(config, sink);
        checker.begin(label, k == 0 ? plan.layout.start : plan.pieces[k].begin);
        parallel::Piece piece = plan.pieces[k];
        if (toEnd) piece.end = std::numeric_limits<std::uint64_t>::max();
        scan::Source src = parallel::pieceSource(fd, name, piece, stop, r.shrank);
        {
            check::Checker::Batch batch(checker);
            r.result = parallel::decodePiece(plan, k, src, name, encoding, batch);
            batch.flush();
        }
        r.end = checker.where();
        r.nuls = checker.nuls();
        checker.end();
    };

    std::vector<PieceCheck> pieces(plan.pieces.size());
    std::atomic<bool> failed{false};
    scan::ReadResult answer;  // the first piece's, with the first error
    parallel::runInOrder(
        pieces.size(), jobs, 4 * std::size_t{jobs},
        [&](std::size_t k) {
            PieceCheck& r = pieces[k];
            const parallel::Piece& piece = plan.pieces[k];
            // After a fault only the pieces before it are wanted, and
            // those are checked at their turn.
            if (failed.load(std::memory_order_relaxed) || piece.end - piece.begin > kHeldPiece) {
                r.deferred = true;
                return;
            }
            Held held;
            checkPiece(k, false, held, held.full, r);
            if (held.full) {
                r.deferred = true;
                return;
            }
            r.found = std::move(held.found);
            if (!r.result.status || r.shrank) failed = true;
        },
        [&](std::size_t k) {
            PieceCheck& r = pieces[k];
            bool more = true;
            if (r.deferred) {
                // Written as it is read.
                checkPiece(k, false, relay, never, r);
                more = r.result.status && !r.shrank;
            } else if (!r.result.status || r.shrank) {
                checkPiece(k, true, relay, never, r);
                more = false;
            } else {
                for (const check::Finding& f : r.found) relay.finding(f);
                r.found = std::vector<check::Finding>();  // its memory too
            }
            if (k == 0) {
                answer = std::move(r.result);
            } else if (!r.result.status) {
                answer.status = std::move(r.result.status);
            }
            if (!more) {
                stopped = relay.placed(r.end);
                return false;
            }
            relay.moveOn(r.end, r.nuls);
            return !out.brokenPipe();
        });
    return answer;
}

// Checks a regular file smaller than two pieces, on whatever thread calls;
// null for any other input, which is read at its turn (standard input,
// pipes and devices are never read early; a file that cannot be opened
// fails at its turn).
std::unique_ptr<CheckedAhead> checkAhead(const std::string& name, std::optional<scan::Encoding> encoding,
                                         const check::CheckConfig& config) {
    struct stat st {};
    if (name == "-" || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) >= 2 * kCheckPiece)
        return nullptr;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    auto r = std::make_unique<CheckedAhead>();
    {
        scan::Source source(fd, name);
        const scan::ByteOrderMark bom = scan::detectByteOrderMark(source);
        const scan::Encoding settled = scan::settledEncoding(bom, encoding);
        Held held;
        check::Checker checker(config, held);
        checker.begin(scan::label(settled), static_cast<std::uint64_t>(bom.length));
        {
            check::Checker::Batch batch(checker);
            r->result = scan::readInput(source, name, encoding, batch);
            batch.flush();
        }
        r->stopped = checker.where();
        r->nuls = checker.nuls();
        checker.end();
        r->found = std::move(held.found);
        if (held.full) r.reset();
    }
    ::close(fd);
    return r;
}

// The findings of each input on their way to the output, counted as they
// reach it. Without --keep-going they go straight on; with it they are held
// (check::HeldFindings: in memory, then in a temporary file) until the input
// has been read in full, and dropped with it when it fails, so that the
// findings, the counts and the number of files cover only the inputs read
// in full.
class InputGate final : public check::FindingSink {
public:
    InputGate(check::Output& out, bool holding) : out_(out), holding_(holding) {}

    // An input begins.
    void open(const std::string& name) {
        if (holding_) {
            name_ = name;
            return;
        }
        ++files_;
        out_.input(name);
    }

    void finding(const check::Finding& f) override {
        if (holding_) {
            held_.finding(f);
        } else {
            pass(f);
        }
    }

    // The input ended with `s`; answers its final status.
    Status close(Status s) {
        if (!holding_) return s;
        if (!s) {
            held_.clear();
            return s;
        }
        ++files_;
        out_.input(name_);
        return held_.replay(passing_);
    }

    const std::array<std::uint64_t, check::kClassCount>& counts() const { return counts_; }
    std::uint64_t files() const { return files_; }

private:
    void pass(const check::Finding& f) {
        ++counts_[static_cast<std::size_t>(f.cls)];
        out_.finding(f);
    }
    struct Passing final : check::FindingSink {
        explicit Passing(InputGate& g) : gate(g) {}
        void finding(const check::Finding& f) override { gate.pass(f); }
        InputGate& gate;
    };

    check::Output& out_;
    bool holding_;
    std::string name_;
    check::HeldFindings held_;
    Passing passing_{*this};
    std::array<std::uint64_t, check::kClassCount> counts_{};
    std::uint64_t files_ = 0;
};

// Colour on standard output as the log decides it for standard error.
bool colourOn(const Options& options, int fd) {
    const LogLook look = logLook(isTerminal(fd), options.color, std::getenv("NO_COLOR"), std::getenv("TERM"));
    return look.form == LogForm::Console && look.colour;
}

}  // namespace

int runCheck(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log) {
    text::Writer out(io.out, "/dev/stdout");
    check::OutputConfig outConfig;
    outConfig.form = options.sarif ? check::Form::Sarif : options.json ? check::Form::Json : check::Form::Text;
    outConfig.color = colourOn(options, io.out);
    outConfig.toolVersion = version::builtSettings().version;
    outConfig.classes = options.checkClasses;
    std::unique_ptr<check::Output> output = check::makeOutput(out, outConfig);
    const check::CheckConfig config{options.checkClasses, options.allow, outConfig.form == check::Form::Text};
    InputGate gate(*output, options.keepGoing);
    check::Checker checker(config, gate);
    // Large files are checked in pieces on the run's threads.
    const unsigned jobs = inputs.jobs;
    const bool requested = inputs.encoding.has_value();

    check::Position stopped;  // where the last input's decoding stopped
    scan::NulPattern nuls{};  // and the NULs it met
    const auto [read, failures] = readAll(
        options, inputs, io, log, out,
        [&](scan::Source& source, const std::string& name, std::uint64_t start, std::string_view label) {
            gate.open(name);
            checker.begin(label, start);
            check::Checker::Batch batch(checker);
            scan::ReadResult r = scan::readInput(source, name, inputs.encoding, batch);
            batch.flush();
            stopped = checker.where();
            nuls = checker.nuls();
            // What was found before a decoding error is reported too.
            checker.end();
            return r;
        },
        [&] {
            return Stop{stopped.line, stopped.column, nuls, stopped.index};
        },
        [&](int fd, const std::string& name) -> std::optional<Status> {
            const std::optional<parallel::LinePlan> plan = piecesOf(fd, name, inputs.encoding, jobs);
            if (!plan) return std::nullopt;
            gate.open(name);
            PieceRelay relay(gate);
            scan::ReadResult r = checkInPieces(fd, name, *plan, inputs.encoding, jobs, config, relay, out, stopped);
            return settle(std::move(r), name, requested,
                          Stop{stopped.line, stopped.column, relay.nuls(), relay.codePoints()}, log);
        },
        [&](Status s) { return gate.close(std::move(s)); },
        ReadAhead{jobs, [&](const std::string& name) { return checkAhead(name, inputs.encoding, config); },
                  [&](const std::string& name, CheckedAhead& r) {
                      gate.open(name);
                      for (const check::Finding& f : r.found) gate.finding(f);
                      return settle(std::move(r.result), name, requested,
                                    Stop{r.stopped.line, r.stopped.column, r.nuls, r.stopped.index}, log);
                  }});
    const std::array<std::uint64_t, check::kClassCount>& counts = gate.counts();
    output->finish(counts, options.checkClasses, gate.files());
    const Status written = out.flush();
    const int found = std::any_of(counts.begin(), counts.end(), [](std::uint64_t n) { return n > 0; }) ? 2 : 0;
    if (!read) {
        log.error(read.error());
        return 1;
    }
    if (!written) {
        // A reader that went away has seen all it wanted.
        if (out.brokenPipe()) return failures > 0 ? 1 : found;
        log.error(written.error().text());
        return 1;
    }
    return failures > 0 ? 1 : found;
}

int runInventory(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log) {
    text::Writer out(io.out, "/dev/stdout");
    // With --keep-going an input counts only once it has been read in full.
    check::Inventory inventory(options.keepGoing);
    std::uint64_t n = 0;      // code points of the current input
    scan::NulPattern nuls{};  // and its NULs
    const auto [read, failures] = readAll(
        options, inputs, io, log, out,
        [&](scan::Source& source, const std::string& name, std::uint64_t start, std::string_view label) {
            inventory.begin(name, label, start);
            n = 0;
            nuls = {};
            return scan::readInput(source, name, inputs.encoding, [&](CodePoint c) {
                if (c == 0) [[unlikely]]
                    ++nuls[n & 3];
                ++n;
                inventory.feed(c);
            });
        },
        [&] {
            const auto [line, column] = inventory.where();
            return Stop{line, column, nuls, n};
        },
        [](int, const std::string&) { return std::optional<Status>(); },
        [&](Status s) {
            inventory.end(s.has_value());
            return s;
        });
    if (!read) {
        log.error(read.error());
        return 1;
    }
    if (options.json) {
        inventory.writeJson(out);
    } else {
        inventory.writeText(out);
    }
    if (const Status written = out.flush(); !written) {
        if (out.brokenPipe()) return failures > 0 ? 1 : 0;
        log.error(written.error().text());
        return 1;
    }
    return failures > 0 ? 1 : 0;
}

}  // namespace tallix::app
