// The check and the inventory: every input is read through the pipeline,
// as for the report, with the same messages (and --keep-going), and its code
// points go to the checker or the inventory instead of the counts.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/log.hpp"
#include "app/options.hpp"
#include "app/stages.hpp"
#include "app/terminal.hpp"
#include "check/baseline.hpp"
#include "check/checker.hpp"
#include "check/held.hpp"
#include "check/inventory.hpp"
#include "check/output.hpp"
#include "pipeline/consumer.hpp"
#include "pipeline/read.hpp"
#include "pipeline/settle.hpp"
#include "policy/policy.hpp"
#include "scan/encoding.hpp"
#include "scan/legacy_lengths.hpp"
#include "text/writer.hpp"
#include "version/version.hpp"

namespace tallix::app {
namespace {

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
    // next one begins there. `nfcSettled`: the piece's NFC watch found its
    // place, so the file's one nfc place is taken, with a finding or not.
    void moveOn(const check::Position& end, const scan::NulPattern& nuls, bool nfcSettled) {
        if (nfcSettled) nfcMade_ = true;
        for (std::size_t r = 0; r < 4; ++r) nuls_[(index_ + r) & 3] += nuls[r];
        lines_ += end.line - 1;
        index_ += end.index;
    }

    // Starts a file afresh.
    void reset() {
        lines_ = 0;
        index_ = 0;
        nfcMade_ = false;
        nuls_ = {};
    }

    // The NULs and code points of the pieces moved on from.
    const scan::NulPattern& nuls() const { return nuls_; }
    // Those NULs with the NULs `nuls` of the piece now read.
    scan::NulPattern nulsWith(const scan::NulPattern& nuls) const {
        scan::NulPattern all = nuls_;
        for (std::size_t r = 0; r < 4; ++r) all[(index_ + r) & 3] += nuls[r];
        return all;
    }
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

// The findings of each input on their way to the output, counted as they
// reach it. They go straight on, or are held (check::HeldFindings: in
// memory, then in a temporary file) until the input has been read in full,
// and dropped with it when it fails or is skipped, so that the findings, the
// counts and the number of files cover only the inputs read in full. With a
// baseline, the findings it knows are left out here.
class InputGate final : public check::FindingSink {
public:
    InputGate(check::Output& out, check::Baseline* baseline, const policy::Matcher* paths)
        : out_(out), baseline_(baseline), paths_(paths) {}

    // An input begins; its findings are held when `hold`.
    void open(const std::string& name, bool hold) {
        // The code points the policy allows under this input's path.
        if (paths_ != nullptr) pathAllow_ = paths_->rule(name).allow;
        name_ = name;
        holding_ = hold;
        if (holding_) return;
        ++files_;
        out_.input(name);
    }

    // The input is left out as not text, for `reason` (the gate holds).
    void skip(std::string_view reason) {
        held_.clear();
        out_.skipped(name_, reason);
        skipped_ = true;
    }

    void finding(const check::Finding& f) override {
        if (!pathAllow_.empty() && allowedHere(f.cp)) return;
        if (holding_) {
            held_.finding(f);
        } else {
            pass(f);
        }
    }

    // The input ended with `s`; answers its final status.
    Status close(Status s) {
        if (skipped_) {
            skipped_ = false;
            return {};
        }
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
    bool allowedHere(CodePoint c) const {
        return std::any_of(pathAllow_.begin(), pathAllow_.end(),
                           [c](const check::AllowRange& r) { return c >= r.lo && c <= r.hi; });
    }
    void pass(const check::Finding& f) {
        if (baseline_ != nullptr && baseline_->take(name_, f)) return;
        ++counts_[static_cast<std::size_t>(f.cls)];
        out_.finding(f);
    }
    struct Passing final : check::FindingSink {
        explicit Passing(InputGate& g) : gate(g) {}
        void finding(const check::Finding& f) override { gate.pass(f); }
        InputGate& gate;
    };

    check::Output& out_;
    bool holding_ = false;
    check::Baseline* baseline_;
    const policy::Matcher* paths_;
    std::vector<check::AllowRange> pathAllow_;
    std::string name_;
    bool skipped_ = false;  // the input now closing was skipped
    check::HeldFindings held_;
    Passing passing_{*this};
    std::array<std::uint64_t, check::kClassCount> counts_{};
    std::uint64_t files_ = 0;
};

// A small file or a piece checked ahead of its turn on another thread: its
// findings held, and where it ended.
class CheckPart final : public pipeline::Consumer {
public:
    explicit CheckPart(const check::CheckConfig& config) : checker_(config, held_) {}

    void begin(const pipeline::Begin& input) override {
        checker_.begin(input.unitWidth, input.start, scan::legacyLengths(input.encoding));
    }
    void codePoints(const CodePoint* p, std::size_t n) override { checker_.feedBlock(p, n); }
    void utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) override {
        checker_.feedUtf8Block(bytes, size, p, n);
    }
    void ascii(const unsigned char* p, std::size_t n) override { checker_.feedAscii(p, n); }
    pipeline::Stop where() const override {
        const check::Position at = checker_.where();
        return {at.line, at.column, checker_.nuls(), at.index};
    }
    Status end(Status read, std::uint64_t) override {
        end_ = checker_.where();
        nuls_ = checker_.nuls();
        firstNul_ = checker_.firstNul();
        // What was found before a decoding error is reported too.
        checker_.end();
        nfcSettled_ = checker_.nfcSettled();
        return read;
    }
    bool kept() const override { return !held_.full.load(std::memory_order_relaxed); }

    const std::vector<check::Finding>& found() const { return held_.found; }
    const check::Position& ended() const { return end_; }
    const scan::NulPattern& nuls() const { return nuls_; }
    bool nfcSettled() const { return nfcSettled_; }
    const check::Position& firstNul() const { return firstNul_; }

private:
    Held held_;
    check::Checker checker_;
    check::Position end_;
    scan::NulPattern nuls_{};
    bool nfcSettled_ = false;
    check::Position firstNul_;
};

// An input read as UTF-8 by a guess (without a mark or an encoding asked
// for) with a NUL in its first kBinaryWindow bytes is not text, unless its
// NULs fall as those of UTF-16 or UTF-32 do.
constexpr std::uint64_t kBinaryWindow = std::uint64_t{64} << 10;

// A decoding error of an input (its offending bytes named), unlike a failure
// to open or read it.
bool decodingError(const Error& e) {
    return std::any_of(e.details().begin(), e.details().end(), [](const Error::Detail& d) { return d.key == "bytes"; });
}

// The check of the run: an input read here goes through one checker
// straight to the gate; the pieces of a split input each through a checker
// of their own (here or ahead) and the relay, which places their findings in
// the file. An input that is not text is skipped (told, and handed to the
// output) or fails, as --binary says.
//
// The gate holds an input's findings while the input may yet be left out:
// with --keep-going, and while it may turn out not to be text. A file read
// through before (Request::prescan) and found text is known not to be
// skipped, and its findings go straight on.
class CheckConsumer final : public pipeline::Consumer {
public:
    // `guessing`: no encoding was asked for.
    CheckConsumer(const check::CheckConfig& config, InputGate& gate, const text::Writer& out, BinaryMode binary,
                  bool keepGoing, bool guessing, Logger& log)
        : config_(config),
          gate_(gate),
          out_(out),
          binary_(binary),
          keepGoing_(keepGoing),
          guessing_(guessing),
          log_(log),
          whole_(config, gate),
          relay_(gate),
          piece_(config, relay_) {}

    void begin(const pipeline::Begin& input) override {
        switch (input.kind) {
        case pipeline::Begin::Kind::Input:
            opened(input);
            split_ = false;
            whole_.begin(input.unitWidth, input.start, scan::legacyLengths(input.encoding));
            active_ = &whole_;
            return;
        case pipeline::Begin::Kind::Split:
            opened(input);
            split_ = true;
            relay_.reset();
            active_ = nullptr;
            return;
        case pipeline::Begin::Kind::Piece:
            closePiece();
            piece_.begin(input.unitWidth, input.start, scan::legacyLengths(input.encoding));
            active_ = &piece_;
            return;
        }
    }
    void codePoints(const CodePoint* p, std::size_t n) override { active_->feedBlock(p, n); }
    void utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) override {
        active_->feedUtf8Block(bytes, size, p, n);
    }
    void ascii(const unsigned char* p, std::size_t n) override { active_->feedAscii(p, n); }

    pipeline::Stop where() const override {
        if (!split_) {
            const check::Position at = whole_.where();
            return {at.line, at.column, whole_.nuls(), at.index};
        }
        if (active_ == nullptr) return {1, 1, relay_.nuls(), relay_.codePoints()};
        const check::Position at = relay_.placed(piece_.where());
        return {at.line, at.column, relay_.nulsWith(piece_.nuls()), at.index};
    }

    Status end(Status read, std::uint64_t) override {
        if (split_) {
            closePiece();
            nuls_ = relay_.nuls();
            codePoints_ = relay_.codePoints();
        } else if (active_ == &whole_) {
            // What was found before a decoding error is reported too.
            whole_.end();
            noteNul(whole_.nuls(), whole_.firstNul());
            nuls_ = whole_.nuls();
            codePoints_ = whole_.where().index;
        }
        active_ = nullptr;
        return gate_.close(judged(std::move(read)));
    }

    std::unique_ptr<pipeline::Consumer> fork() override { return std::make_unique<CheckPart>(config_); }

    void follow(pipeline::Consumer& part) override {
        auto& checked = static_cast<CheckPart&>(part);
        if (!split_) {
            // An input read ahead, in place of one read here.
            active_ = nullptr;
            for (const check::Finding& f : checked.found()) gate_.finding(f);
            noteNul(checked.nuls(), checked.firstNul());
            nuls_ = checked.nuls();
            codePoints_ = checked.ended().index;
            return;
        }
        closePiece();
        for (const check::Finding& f : checked.found()) relay_.finding(f);
        noteNul(checked.nuls(), relay_.placed(checked.firstNul()));
        relay_.moveOn(checked.ended(), checked.nuls(), checked.nfcSettled());
    }

    std::optional<Status> halted() const override {
        if (out_.brokenPipe()) return Status{};
        return std::nullopt;
    }

private:
    void opened(const pipeline::Begin& input) {
        name_ = std::string(input.name);
        // Only a guess of the reader's: a mark or an encoding asked for is
        // taken as meant.
        guessed_ = guessing_ && input.encoding == scan::Encoding::Utf8 && input.start == 0;
        vouched_ = input.wellFormed && !(guessed_ && input.nulEarly);
        gate_.open(name_, keepGoing_ || (binary_ == BinaryMode::Skip && !vouched_));
        nul_.reset();
        nuls_ = {};
        codePoints_ = 0;
    }

    // The first NUL of the input so far, if this part holds the first.
    void noteNul(const scan::NulPattern& nuls, const check::Position& first) {
        if (!nul_ && scan::nulCount(nuls) > 0) nul_ = first;
    }

    // The input's final status: skipped (told, left out, and a success) or
    // failed as not text, or as it was read.
    Status judged(Status read) {
        // Text when it was read through: what it turns out now is a change
        // made while it was read, and its findings are out already.
        if (vouched_) return read;
        std::string reason;
        Error failure;
        if (guessed_ && nul_ && nul_->byte < kBinaryWindow && !scan::looksWider(nuls_, codePoints_)) {
            reason = "NUL at byte " + std::to_string(nul_->byte);
            failure = Error(name_ + ": " + reason);
            failure.with("line", static_cast<std::int64_t>(nul_->line));
            failure.with("column", static_cast<std::int64_t>(nul_->column));
            failure.with("bytes", "00");
        } else if (!read && decodingError(read.error())) {
            // "NAME: invalid UTF-8 at byte 10", said without the name.
            const std::string& text = read.error().text();
            const std::string head = name_ + ": ";
            reason = text.starts_with(head) ? text.substr(head.size()) : text;
            failure = std::move(read.error());
        } else {
            return read;
        }
        if (binary_ == BinaryMode::Error) return std::unexpected(std::move(failure));
        log_.warn("skipped: not text", {{"source", name_}, {"reason", reason}});
        gate_.skip(reason);
        return {};
    }

    // Ends the piece read here, if one is open, and moves the relay past it.
    void closePiece() {
        if (active_ != &piece_) return;
        const check::Position at = piece_.where();
        const scan::NulPattern nuls = piece_.nuls();
        piece_.end();
        noteNul(nuls, relay_.placed(piece_.firstNul()));
        relay_.moveOn(at, nuls, piece_.nfcSettled());
        active_ = nullptr;
    }

    const check::CheckConfig& config_;
    InputGate& gate_;
    const text::Writer& out_;
    BinaryMode binary_;
    bool keepGoing_;
    bool guessing_;
    Logger& log_;
    check::Checker whole_;
    PieceRelay relay_;
    check::Checker piece_;
    check::Checker* active_ = nullptr;
    bool split_ = false;
    // The input now read: its name, whether it is read as UTF-8 by a guess,
    // its first NUL (placed in the file), NULs and code points, as far as it
    // was read.
    std::string name_;
    bool guessed_ = false;
    bool vouched_ = false;  // read through before and found text
    std::optional<check::Position> nul_;
    scan::NulPattern nuls_{};
    std::uint64_t codePoints_ = 0;
};

// The inventory of the run, or of an input or piece read ahead.
class InventoryConsumer final : public pipeline::Consumer {
public:
    explicit InventoryConsumer(check::Inventory& inventory) : inventory_(inventory) {}
    InventoryConsumer() : owned_(std::make_unique<check::Inventory>()), inventory_(*owned_) {}

    void begin(const pipeline::Begin& input) override {
        // A piece goes on from where the input stands.
        if (input.kind == pipeline::Begin::Kind::Piece) return;
        inventory_.begin(input.name, input.unitWidth, input.start, scan::legacyLengths(input.encoding));
        n_ = 0;
        nuls_ = {};
    }
    void codePoints(const CodePoint* p, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) take(p[i]);
    }
    void ascii(const unsigned char* p, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) take(p[i]);
    }
    pipeline::Stop where() const override {
        const auto [line, column] = inventory_.where();
        return {line, column, nuls_, n_};
    }
    Status end(Status read, std::uint64_t) override {
        inventory_.end(read.has_value());
        return read;
    }

    std::unique_ptr<pipeline::Consumer> fork() override { return std::make_unique<InventoryConsumer>(); }

    void follow(pipeline::Consumer& part) override {
        const auto& taken = static_cast<const InventoryConsumer&>(part);
        inventory_.follow(taken.inventory_);
        for (std::size_t r = 0; r < 4; ++r) nuls_[(n_ + r) & 3] += taken.nuls_[r];
        n_ += taken.n_;
    }

private:
    void take(CodePoint c) {
        if (c == 0) [[unlikely]]
            ++nuls_[n_ & 3];
        ++n_;
        inventory_.feed(c);
    }

    std::unique_ptr<check::Inventory> owned_;
    check::Inventory& inventory_;
    std::uint64_t n_ = 0;      // code points of the current input
    scan::NulPattern nuls_{};  // and its NULs
};

// Colour on standard output as the log decides it for standard error.
bool colourOn(const Options& options, int fd) {
    const LogLook look = logLook(isTerminal(fd), options.color, std::getenv("NO_COLOR"), std::getenv("TERM"));
    return look.form == LogForm::Console && look.colour;
}

// Reads the baseline named `name`; the error names the file.
Result<check::Baseline> readBaseline(const std::string& name) {
    Result<int> opened = pipeline::openInput(name);
    if (!opened) return std::unexpected(Error("baseline: " + opened.error().text()));
    std::string document;
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(*opened, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(*opened);
            return fail("baseline " + name + ": read: " + std::strerror(err));
        }
        document.append(buf, static_cast<std::size_t>(n));
    }
    ::close(*opened);
    Result<check::Baseline> baseline = check::Baseline::parse(document);
    if (!baseline) return fail("baseline " + name + ": " + baseline.error().text());
    return baseline;
}

// The check of `inputs` with the options the policy settled, and the
// policy's paths when there are any.
int checkInputs(const Options& options, const policy::Matcher* paths, const CheckInputs& inputs, const RunIO& io,
                Logger& log) {
    std::optional<check::Baseline> baseline;
    if (!options.baseline.empty()) {
        Result<check::Baseline> read = readBaseline(options.baseline);
        if (!read) {
            if (inputs.stopProgress) inputs.stopProgress();
            log.error(read.error());
            return 1;
        }
        baseline = std::move(*read);
    }
    text::Writer out(io.out, "/dev/stdout");
    check::OutputConfig outConfig;
    outConfig.form = options.sarif ? check::Form::Sarif : options.json ? check::Form::Json : check::Form::Text;
    outConfig.color = colourOn(options, io.out);
    outConfig.toolVersion = version::builtSettings().version;
    outConfig.classes = options.checkClasses;
    outConfig.lineHashes = baseline.has_value();
    std::unique_ptr<check::Output> output = check::makeOutput(out, outConfig);
    check::CheckConfig config{options.checkClasses, options.allow, outConfig.form == check::Form::Text, true,
                              options.scripts};
    config.inlineAllow = true;
    // A baseline matches findings by the text of their lines.
    if (baseline) config.contexts = config.lineHashes = true;
    InputGate gate(*output, baseline ? &*baseline : nullptr, paths);
    CheckConsumer consumer(config, gate, out, options.binary, options.keepGoing, !inputs.encoding.has_value(), log);
    // The inputs that could not be read are told to the output too (SARIF
    // records them): the one at its turn is the one that failed.
    pipeline::Hooks hooks = hooksFor(inputs, log);
    std::string atTurn;
    hooks.reading = [&atTurn, told = std::move(hooks.reading)](std::string_view name) {
        atTurn = name;
        if (told) told(name);
    };
    hooks.failed = [&atTurn, &output, logged = std::move(hooks.failed)](const Error& e) {
        output->failed(atTurn, e.text());
        logged(e);
    };
    // An input skipped as not text leaves none of its findings: they are
    // held until it has been read in full, unless a file read through
    // before it is checked is found text.
    pipeline::Request request = requestFor(options, inputs, io);
    request.prescan = options.binary == BinaryMode::Skip && !options.keepGoing;
    request.nulWindow = kBinaryWindow;
    const pipeline::Outcome outcome = pipeline::readInputs(request, consumer, hooks);
    if (inputs.stopProgress) inputs.stopProgress();
    if (!outcome.status && !atTurn.empty()) output->failed(atTurn, outcome.status.error().text());
    const std::array<std::uint64_t, check::kClassCount>& counts = gate.counts();
    output->finish(counts, options.checkClasses, gate.files());
    const Status written = out.flush();
    // 2 when anything was found, else 1 when an input could not be read,
    // else 0.
    const bool found = std::any_of(counts.begin(), counts.end(), [](std::uint64_t n) { return n > 0; });
    const int status = found ? 2 : outcome.failures > 0 ? 1 : 0;
    if (!outcome.status) {
        log.error(outcome.status.error());
        return found ? 2 : 1;
    }
    if (!written) {
        // A reader that went away has seen all it wanted.
        if (out.brokenPipe()) return status;
        log.error(written.error().text());
        return 1;
    }
    return status;
}

}  // namespace

std::string workingFolder() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

Result<std::optional<policy::Found>> findPolicy(const Options& options, const std::string& cwd) {
    if (options.noConfig || (cwd.empty() && options.config.empty())) return std::optional<policy::Found>();
    return policy::loadPolicy(options.config, cwd);
}

void settlePolicy(Options& settled, const policy::Policy& policy) {
    settled.allow.insert(settled.allow.end(), policy.allow.begin(), policy.allow.end());
    // The command line's --scripts wins over the file's level.
    if (!policy.scripts.empty() && !settled.given.has(OptionId::Scripts)) {
        if (const std::optional<check::ScriptLevel> level = check::parseScriptLevel(policy.scripts)) {
            settled.scripts = *level;
        }
    }
}

// The pipeline's request for a check or an inventory: small files are read
// ahead, large ones in pieces of kCheckPiece bytes.
pipeline::Request requestFor(const Options& options, const CheckInputs& inputs, const RunIO& io) {
    pipeline::Request request;
    request.stdinFd = io.in;
    request.names = inputs.names;
    request.none = inputs.none;
    request.encoding = inputs.encoding;
    request.jobs = inputs.jobs;
    request.keepGoing = options.keepGoing;
    request.aheadBelow = 2 * kCheckPiece;
    request.pieceSize = kCheckPiece;
    request.pieceHeld = kHeldPiece;
    return request;
}

pipeline::Hooks hooksFor(const CheckInputs& inputs, Logger& log) {
    pipeline::Hooks hooks;
    hooks.reading = inputs.reading;
    hooks.told = [&log](const pipeline::Diagnostic& warning) { tell(log, warning); };
    hooks.failed = [&log](const Error& e) { log.error(e); };
    return hooks;
}

int runCheck(const Options& options, const CheckInputs& given, const RunIO& io, Logger& log) {
    // The policy file: named, or found here or above, unless --no-config.
    const std::string cwd = workingFolder();
    Result<std::optional<policy::Found>> loaded = findPolicy(options, cwd);
    if (!loaded) {
        if (given.stopProgress) given.stopProgress();
        log.error(loaded.error());
        return 1;
    }
    const std::optional<policy::Found> found = std::move(*loaded);
    Options settled = options;
    std::optional<policy::Matcher> paths;
    std::vector<std::string> kept;
    std::optional<CheckInputs> narrowed;
    if (found) {
        if (found->policy.classes && !options.classesGiven) settled.checkClasses = *found->policy.classes;
        settlePolicy(settled, found->policy);
        if (!found->policy.exclude.empty() || !found->policy.allowPaths.empty()) paths.emplace(*found, cwd);
        if (!found->policy.exclude.empty() && !given.names.empty()) {
            // Excluded inputs are not read at all.
            for (const std::string& name : given.names) {
                if (!paths->rule(name).excluded) kept.push_back(name);
            }
            narrowed.emplace(CheckInputs{kept, given.none || kept.empty(), given.encoding, given.jobs, given.reading,
                                         given.stopProgress});
        }
    }
    return checkInputs(settled, paths ? &*paths : nullptr, narrowed ? *narrowed : given, io, log);
}

int runInventory(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log) {
    text::Writer out(io.out, "/dev/stdout");
    // With --keep-going an input counts only once it has been read in full.
    check::Inventory inventory(options.keepGoing);
    InventoryConsumer consumer(inventory);
    const pipeline::Outcome outcome =
        pipeline::readInputs(requestFor(options, inputs, io), consumer, hooksFor(inputs, log));
    if (inputs.stopProgress) inputs.stopProgress();
    const std::uint64_t failures = outcome.failures;
    if (!outcome.status) {
        log.error(outcome.status.error());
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
