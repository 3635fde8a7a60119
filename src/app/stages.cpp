/*
 * Carries a run from accepted options to its exit status. runInputsAndReport builds one request
 * from the options and the optional name list, then takes one of three routes: the check,
 * inventory, segment and filter modes leave early through their own functions, a merge reads
 * partial documents, and the rest goes through collect. The last two fill the same RunInputs and
 * are given the same hooks, so the printing after them does not depend on where the counts came
 * from. Per-file and partial output is written from the inputDone hook during reading; only its
 * closing part waits until the progress display has been stopped.
 */
#include "app/stages.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "app/collect.hpp"
#include "app/encoding_name.hpp"
#include "app/progress.hpp"
#include "app/terminal.hpp"
#include "pipeline/settle.hpp"
#include "report/partial.hpp"
#include "report/printer.hpp"
#include "report/results.hpp"
#include "scan/encoding.hpp"
#include "text/json_writer.hpp"
#include "text/writer.hpp"

namespace tallix::app {

namespace {

// Reads the whole of `fd` into `out`; answers errno, or 0.
int readAll(int fd, std::string& out) {
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal can interrupt a read before any data arrives; that is no failure of the input,
        // so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        // Bytes appended before the failure stay in `out`; readWhole drops them by returning the
        // error instead.
        if (n < 0) return errno;
        if (n == 0) return 0;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// The whole of the file `path` ("-": standard input), or an error in the
// words of an input that cannot be opened or read.
Result<std::string> readWhole(const std::string& path, int stdinFd) {
    std::string bytes;
    if (path == "-") {
        // Standard input belongs to the caller, so unlike a file opened below it is left open.
        if (const int err = readAll(stdinFd, bytes); err != 0) {
            return fail("-: read: " + std::string(std::strerror(err)));
        }
        return bytes;
    }
    // O_NOCTTY keeps a terminal device given as input from becoming the controlling terminal, and
    // O_CLOEXEC keeps the descriptor from surviving an exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved first, because building the message allocates and may change errno.
        const int err = errno;
        return fail("open failed: path " + path + ": open " + path + ": " + std::strerror(err));
    }
    // The answer is tested only after the close, so the descriptor is released on both paths; as a
    // saved value it cannot be overwritten by the close.
    const int err = readAll(fd, bytes);
    ::close(fd);
    if (err != 0) return fail(path + ": read: " + std::strerror(err));
    return bytes;
}

// The input names listed in `path` ("-": standard input), each ended by a
// NUL byte; the last one may lack it.
Result<std::vector<std::string>> readNameList(const std::string& path, int stdinFd) {
    const bool fromStdin = path == "-";
    const std::string shown = path;
    Result<std::string> whole = readWhole(path, stdinFd);
    if (!whole) return std::unexpected(whole.error());
    const std::string& bytes = *whole;

    std::vector<std::string> names;
    std::size_t start = 0;
    // "a\0b\0" and "a\0b" both give two names, since a final NUL moves `start` to the end and no
    // further name begins. Empty input gives an empty list, which the caller has to tell apart
    // from "no names given".
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        const std::size_t position = names.size() + 1;
        // For "a\0\0b" the second search starts on the second NUL and finds it at once, so
        // position 2 is refused.
        if (end == start) {
            return fail(shown + ": empty file name at position " + std::to_string(position));
        }
        names.emplace_back(bytes, start, end - start);
        // The list has already read standard input to its end, so nothing would be left for this
        // name. A list kept in a file may contain "-".
        if (fromStdin && names.back() == "-") {
            return fail(shown + ": file name `-' at position " + std::to_string(position) +
                        " cannot name standard input, which holds the list");
        }
        // After a last name without NUL this is one past the size, which ends the loop as well.
        start = end + 1;
    }
    return names;
}

// The bytes of all inputs when every one is a regular file, else 0.
std::uint64_t knownSize(const CollectRequest& request, int stdinFd) {
    static const std::vector<std::string> kStdinOnly{"-"};
    std::uint64_t total = 0;
    // An empty list stands for standard input unless noInputs is set; then the loop does not run
    // and the answer is 0.
    for (const std::string& name : request.names.empty() && !request.noInputs ? kStdinOnly : request.names) {
        struct stat st {};
        const int rc = name == "-" ? ::fstat(stdinFd, &st) : ::stat(name.c_str(), &st);
        // One pipe, device or failed stat voids the whole sum: a 100-byte file followed by a pipe
        // gives 0, not 100, as a partial total would mislead the display. The failure is not
        // reported from here.
        if (rc != 0 || !S_ISREG(st.st_mode)) return 0;
        total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

// Reads the partial documents `names` (standard input when there is none) as
// if their inputs were read in order, with the same hooks as collection.
// Measures are all or nothing: every input carries them or none does. The
// inputs keep theirs when `keepMeasures` says so (the run measures, or
// writes a partial document, which drops nothing it was given); the run's
// are added up when `out` holds measures, which every input must then carry.
CollectOutcome readPartials(const std::vector<std::string>& names, int stdinFd, report::RunInputs& out,
                            const CollectHooks& hooks, bool keepMeasures) {
    static const std::vector<std::string> kStdinOnly{"-"};
    // Reused for each input and cleared in the callback, so the hook sees the counts of one input
    // while out.counts gathers the sum.
    scan::CodePointCounts own;
    CollectOutcome outcome;
    std::optional<bool> carried;  // whether the inputs so far carry measures
    for (const std::string& name : names.empty() ? kStdinOnly : names) {
        Result<std::string> text = readWhole(name, stdinFd);
        if (!text) {
            outcome.status = std::unexpected(text.error());
            return outcome;
        }
        // Restarts with each document, so messages number an input within its own document;
        // `carried` spans all documents.
        std::size_t position = 0;
        outcome.status = report::readPartial(name, *text, [&](report::PartialInput& in) -> Status {
            ++position;
            Result<std::optional<measure::MeasureResult>> read = report::readPartialMeasures(name, position, in);
            if (!read) return std::unexpected(std::move(read.error()));
            std::optional<measure::MeasureResult> measures = std::move(*read);
            const std::string at = name + ": input " + std::to_string(position);
            // Tested before the comparison with earlier inputs, so a measuring run refuses even a
            // first input without measures.
            if (out.measures && !measures) return fail(at + " has no measures (made without --measure)");
            if (carried && *carried != measures.has_value()) {
                return fail(at + (measures ? " has measures; the inputs before it have none"
                                           : " has no measures; the inputs before it have them"));
            }
            carried = measures.has_value();
            // Must follow the update of `carried`; dropped earlier, every input would look as if
            // it had none and a mixture would go unnoticed.
            if (!keepMeasures) measures.reset();
            own.clear();
            for (const auto& [c, n] : in.counts) own.add(c, n);
            report::InputSource source;
            source.name = std::move(in.name);
            source.encoding = in.encoding;
            source.codePointCount = in.codePointCount;
            source.measures = std::move(measures);
            // The hook runs before the input joins the totals, so one that fails leaves them
            // without this input, and `source` is still whole because it is moved away last.
            if (hooks.inputDone) {
                if (Status s = hooks.inputDone(source, own); !s) return s;
            }
            out.counts.addAll(own);
            // `source.measures` holds a value here only because inputs without measures were
            // refused above and the caller passes keepMeasures whenever it sets out.measures.
            // Changing one of these without the other would dereference an empty optional.
            if (out.measures) out.measures->merge(*source.measures);
            out.sources.push_back(std::move(source));
            return {};
        });
        if (!outcome.status) return outcome;
    }
    return outcome;
}

// The aggregate of one input.
report::AggregateResult aggregateOf(const report::InputSource& input, const scan::CodePointCounts& counts) {
    // The one-element span lends the input to the builder without copying it; the ages come from
    // this input's counts alone.
    return report::buildAggregate(std::span(&input, 1), counts, report::trackAges(counts));
}

// Chooses the document and prints the report.
Status writeReport(Mode mode, const report::RunInputs& inputs, const ucd::age::Tracker& max, report::Printer& printer) {
    const std::int64_t total = max.assigned() + max.unassigned();
    // Details mode always gets the detail document and Summary never does. The other modes get it
    // when the total is exactly 1; a total of 0 still prints an aggregate.
    if (mode == Mode::Details || (total == 1 && mode != Mode::Summary))
        return printer.detail(report::buildDetail(inputs, max));
    return printer.aggregate(report::buildAggregate(inputs, max));
}

}  // namespace

void tell(Logger& log, const pipeline::Diagnostic& warning) {
    switch (warning.kind) {
    case pipeline::Diagnostic::Kind::BomOverrides:
        log.warn("BOM overrides --encoding", {{"source", warning.source},
                                              {"bom", scan::label(warning.encoding)},
                                              {"encoding", scan::label(warning.requested)}});
        return;
    case pipeline::Diagnostic::Kind::LooksWider:
        log.warn("input looks like " + std::string(scan::label(warning.encoding)) + "; use --encoding",
                 {{"source", warning.source}, {"nuls", warning.nuls}});
        return;
    }
}

int runInputsAndReport(const Options& options, const std::vector<std::string>& files, const RunIO& io, Logger& log) {
    // An error ends the run before any input is opened; an empty optional means that no encoding
    // was requested.
    Result<std::optional<scan::Encoding>> encoding = parseEncoding(options.encoding);
    if (!encoding) {
        log.error(encoding.error().text());
        return 1;
    }

    // The values are positional and three of them are plain conditions, so swapping two would
    // still compile.
    CollectRequest request{
        io.in, files, *encoding, options.mode == Mode::Details, options.keepGoing, options.mode == Mode::PerFile};
    request.jobs = pipeline::jobsFor(options.jobs);
    std::unique_ptr<measure::Measures> measures;
    if (options.measure) {
        // Owned by this function; the request holds only a raw pointer, so this must outlive the
        // collection.
        measures = std::make_unique<measure::Measures>(options.ambiguousWide ? measure::AmbiguousWidth::Wide
                                                                             : measure::AmbiguousWidth::Narrow);
        request.measures = measures.get();
    }
    if (options.filesFromGiven) {
        Result<std::vector<std::string>> names = readNameList(options.filesFrom, io.in);
        if (!names) {
            log.error(names.error().text());
            return 1;
        }
        // Without this mark an empty list would be taken as a request to read standard input.
        if (names->empty()) request.noInputs = true;
        request.names = std::move(*names);
    }

    // Progress on a terminal, unless asked not to, or unless what is written
    // while reading shares that terminal: the report of each input
    // (--per-file asks that even beside --partial), the findings.
    const char* term = std::getenv("TERM");
    // An unset TERM does not prevent the display. With --per-file and output redirected to a file,
    // the last condition is false and progress is still shown.
    const bool showProgress = !options.noProgress && isTerminal(io.err) &&
                              !(term != nullptr && std::string_view(term) == "dumb") &&
                              !((options.given.has(OptionId::PerFile) || options.mode == Mode::Check ||
                                 options.mode == Mode::Segments || options.mode == Mode::Filter) &&
                                isTerminal(io.out));
    // Sizing calls stat on the inputs, so it is skipped when nothing will be shown. The width is
    // that of the error stream, where the display appears.
    Progress progress(log, showProgress, showProgress ? knownSize(request, io.in) : 0, stdoutColumns(io.err));
    if (options.mode == Mode::Check || options.mode == Mode::Inventory || options.mode == Mode::Segments ||
        options.mode == Mode::Filter) {
        // Holds a reference to request.names, and its callbacks refer to `progress`; both are
        // locals that last until the chosen mode returns.
        const CheckInputs checked{request.names,
                                  request.noInputs,
                                  *encoding,
                                  request.jobs,
                                  [&](std::string_view name) { progress.reading(name); },
                                  [&] { progress.stop(); }};
        if (options.mode == Mode::Segments) return runSegments(options, checked, io, log);
        if (options.mode == Mode::Filter) return runFilter(options, checked, io, log);
        return options.mode == Mode::Check ? runCheck(options, checked, io, log)
                                           : runInventory(options, checked, io, log);
    }

    text::Writer out(io.out, "/dev/stdout");
    // The printer gets a function instead of a number, so the width is measured when it asks.
    const std::unique_ptr<report::Printer> printer =
        report::makePrinter(options.format, out, [fd = io.out] { return stdoutColumns(fd); });

    CollectHooks hooks;
    hooks.told = [&](const pipeline::Diagnostic& warning) { tell(log, warning); };
    hooks.failed = [&](const Error& e) { log.error(e); };
    hooks.started = [&](std::string_view name) { progress.reading(name); };
    report::PartialWriter partial(out);
    if (options.mode == Mode::Partial) {
        request.perInput = true;
        hooks.inputDone = [&](const report::InputSource& input, const scan::CodePointCounts& counts) {
            if (input.measures) {
                partial.input(input, counts,
                              [&m = *input.measures](text::JsonWriter& w) { report::writePartialMeasures(w, m); });
            } else {
                partial.input(input, counts);
            }
            // Returns the state of the output, so a failed write is passed back to the reading
            // side as the hook's failure.
            return out.status();
        };
    } else if (options.mode == Mode::PerFile) {
        hooks.inputDone = [&](const report::InputSource& input, const scan::CodePointCounts& counts) {
            return printer->input(input.name, aggregateOf(input, counts));
        };
    }

    report::RunInputs inputs;
    // Its presence makes readPartials demand measures of every input and add them up.
    if (options.merge && options.measure) inputs.measures.emplace();
    // An empty list must bypass readPartials, which would read standard input for it.
    const CollectOutcome collected =
        options.merge ? (request.noInputs ? CollectOutcome{}
                                          : readPartials(request.names, io.in, inputs, hooks,
                                                         options.measure || options.mode == Mode::Partial))
                      : collect(request, inputs, hooks);
    progress.stop();
    // Inputs can have failed although the collection as a whole succeeded; the report is then
    // still written, but the run ends with 1.
    const int failedStatus = collected.failures > 0 ? 1 : 0;
    if (!collected.status) {
        // A reader that went away while the report of each input was being
        // written has seen all it wanted.
        if (out.brokenPipe()) return failedStatus;
        // Passes the whole Error, not just its text, so that its details reach the log too.
        log.error(collected.status.error());
        return 1;
    }

    if (options.mode == Mode::Partial) {
        // A reader that closed the pipe is not an error here either; the status then depends on
        // the inputs alone.
        if (const Status written = partial.finish(); !written && !out.brokenPipe()) {
            log.error(written.error().text());
            return 1;
        }
        return failedStatus;
    }

    const ucd::age::Tracker max = report::trackAges(inputs.counts);
    if (max.unassigned() > 0) log.warn("input contains unassigned code points", {{"count", max.unassigned()}});

    // In per-file mode the hook has already printed each input, so only the total remains.
    const Status written = options.mode == Mode::PerFile ? printer->total(report::buildAggregate(inputs, max))
                                                         : writeReport(options.mode, inputs, max, *printer);
    if (!written) {
        if (out.brokenPipe()) return failedStatus;
        log.error(written.error().text());
        return 1;
    }
    return failedStatus;
}

}  // namespace tallix::app
