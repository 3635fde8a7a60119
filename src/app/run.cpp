/*
 * Turns the arguments into an exit status. Help and parse errors are answered first; the log's
 * look is settled next, and then the version or the encoding list is printed, or the inputs are
 * handed to the stage that reads and reports them. Each text printed here follows one rule: a
 * failed write is logged and gives 1, but a reader that closed the pipe still gives 0.
 */
#include "app/run.hpp"

#include <cstdlib>

#include "app/log.hpp"
#include "app/options.hpp"
#include "app/stages.hpp"
#include "app/terminal.hpp"
#include "cpu/cpu.hpp"
#include "report/names.hpp"
#include "scan/encoding.hpp"
#include "scan/legacy.hpp"
#include "text/writer.hpp"
#include "version/version.hpp"

namespace tallix::app {

int run(const std::vector<std::string>& args, std::string_view argv0, const RunIO& io) {
    Logger& log = setupLogging(io.err);

    const ParseConfig config{kPlatformStyle, programName(argv0), stdoutColumns(io.out)};
    const ParseResult parsed = parseCommandLine(args, config);
    switch (parsed.outcome) {
    case ParseResult::Outcome::Help: {
        // A help text that cannot be written is a failure like any other,
        // but a reader that went away has had what it wanted.
        text::Writer out(io.out, "/dev/stdout");
        out.put(parsed.text);
        out.put('\n');
        // The puts are not checked one by one; the flush's status decides the exit.
        if (const Status written = out.flush(); !written && !out.brokenPipe()) {
            log.error(written.error().text());
            return 1;
        }
        return 0;
    }
    case ParseResult::Outcome::Error:
        // The message may quote an argument: show it safely.
        text::writeAllIgnoringErrors(io.err, report::shownName(parsed.text) + "\n");
        return 1;
    case ParseResult::Outcome::Proceed: break;
    }

    // Needs the parsed colour choice, so it cannot come before parsing. An unset variable is
    // passed on as null.
    const LogLook look =
        logLook(isTerminal(io.err), parsed.options.color, std::getenv("NO_COLOR"), std::getenv("TERM"));
    log.configure(io.err, look.form, Level::Info, look.colour);
    // Comes after configure() so the warning has the chosen look. It does not end the run, and
    // help or a parse error returns before reaching it.
    if (const cpu::IsaSetting& isa = cpu::isaSetting(); isa.unknown()) {
        log.warn("unknown TALLIX_ISA value ignored", {{"value", isa.value}, {"known", "portable sse2 avx2 avx512"}});
    }

    // Tested before the encoding list, so when both are asked for only the version is printed;
    // named files are not opened in either case.
    if (parsed.options.showVersion) {
        text::Writer out(io.out, "/dev/stdout");
        out.put(version::binaryBuildVersion(true));
        out.put('\n');
        if (const Status written = out.flush(); !written && !out.brokenPipe()) {
            log.error(written.error().text());
            return 1;
        }
        return 0;
    }

    if (parsed.options.listEncodings) {
        // The UTF names decoded here, then the names iconv knows.
        text::Writer out(io.out, "/dev/stdout");
        for (const std::string_view label : scan::kEncodingLabels) {
            out.put(label);
            out.put('\n');
        }
        for (const std::string& name : scan::legacyNames()) {
            out.put(name);
            out.put('\n');
        }
        if (const Status written = out.flush(); !written && !out.brokenPipe()) {
            log.error(written.error().text());
            return 1;
        }
        return 0;
    }

    // The stage's exit status is passed on unchanged.
    return runInputsAndReport(parsed.options, parsed.files, io, log);
}

}  // namespace tallix::app
