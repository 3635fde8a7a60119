#include "app/run.hpp"

#include "app/log.hpp"
#include "app/options.hpp"
#include "app/stages.hpp"
#include "app/terminal.hpp"
#include "text/writer.hpp"
#include "version/version.hpp"

namespace tallix::app {

int run(const std::vector<std::string>& args, std::string_view argv0, const RunIO& io) {
    Logger& log = setupLogging(io.err);

    const ParseConfig config{platformStyle, programName(argv0), stdoutColumns(io.out)};
    const ParseResult parsed = parseCommandLine(args, config);
    switch (parsed.outcome) {
    case ParseResult::Outcome::Help: {
        // Like every help request, a help text that cannot be written still
        // ends the run successfully.
        text::Writer out(io.out, "/dev/stdout");
        out.put(parsed.text);
        out.put('\n');
        (void)out.flush();
        return 0;
    }
    case ParseResult::Outcome::Error: text::writeAllIgnoringErrors(io.err, parsed.text + "\n"); return 1;
    case ParseResult::Outcome::Proceed: break;
    }

    if (parsed.options.ShowVersion) {
        text::Writer out(io.out, "/dev/stdout");
        out.put(version::binaryBuildVersion(true));
        out.put('\n');
        if (const Status written = out.flush(); !written) {
            log.error(written.error().text());
            return 1;
        }
        return 0;
    }

    return runInputsAndReport(parsed.options, parsed.files, io, log);
}

}  // namespace tallix::app
