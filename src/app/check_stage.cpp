// The check and the inventory: every input is read as for the report, with
// the same messages (and --keep-going), and its code points go to the
// checker or the inventory instead of the counts.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/stages.hpp"
#include "app/terminal.hpp"
#include "check/checker.hpp"
#include "check/inventory.hpp"
#include "check/output.hpp"
#include "scan/encoding.hpp"
#include "scan/reader.hpp"
#include "text/writer.hpp"
#include "version/version.hpp"

namespace tallix::app {
namespace {

// Decodes one input: `decode(source, name, start, label)` runs the reader
// and answers its result; `where()` tells the position decoding had got to,
// for the attributes of a decoding error.
template <class Decode, class Where>
Status readOne(scan::Source& source, const std::string& name, std::optional<scan::Encoding> encoding, Logger& log,
               Decode&& decode, Where&& where) {
    // The encoding the reader will settle on, for the byte offsets.
    const scan::ByteOrderMark bom = scan::detectByteOrderMark(source);
    const scan::Encoding settled = bom.length > 0 || !encoding ? bom.encoding : *encoding;
    scan::ReadResult result = decode(source, name, static_cast<std::uint64_t>(bom.length), scan::label(settled));
    if (!result.status) {
        Error e = std::move(result.status.error());
        if (!e.details().empty()) {
            const auto [line, column] = where();
            Error placed(e.text());
            placed.with("line", static_cast<std::int64_t>(line));
            placed.with("column", static_cast<std::int64_t>(column));
            for (const Error::Detail& d : e.details()) placed.with(d.key, d.value);
            e = std::move(placed);
        }
        return std::unexpected(std::move(e));
    }
    if (result.overridden) {
        log.warn(
            "BOM overrides --encoding",
            {{"source", name}, {"bom", scan::label(result.encoding)}, {"encoding", scan::label(*result.overridden)}});
    }
    return {};
}

// Reads each input in turn; stops at the first failure, or with
// --keep-going logs it and goes on. Answers the failure that stopped it
// and the number left out.
template <class Decode, class Where>
std::pair<Status, std::uint64_t> readAll(const Options& options, const CheckInputs& inputs, const RunIO& io,
                                         Logger& log, const text::Writer& out, Decode&& decode, Where&& where) {
    std::uint64_t failures = 0;
    const auto one = [&](const std::string& name) -> Status {
        Status s;
        if (name == "-" || (inputs.names.empty() && !inputs.none)) {
            scan::Source source(io.in, "/dev/stdin");
            s = readOne(source, name, inputs.encoding, log, decode, where);
        } else {
            const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            if (fd < 0) {
                const int err = errno;
                s = fail("open failed: path " + name + ": open " + name + ": " + std::strerror(err));
            } else {
                scan::Source source(fd, name);
                s = readOne(source, name, inputs.encoding, log, decode, where);
                ::close(fd);
            }
        }
        if (!s && options.keepGoing) {
            log.error(s.error());
            ++failures;
            return {};
        }
        return s;
    };
    if (inputs.names.empty()) {
        if (inputs.none) return {Status{}, 0};
        return {one("-"), failures};
    }
    for (const std::string& name : inputs.names) {
        if (Status s = one(name); !s) return {std::move(s), failures};
        if (out.brokenPipe()) break;
    }
    return {Status{}, failures};
}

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
    check::Checker checker({options.checkClasses, options.allow, outConfig.form == check::Form::Text}, *output);

    std::uint64_t files = 0;
    check::Position stopped;  // where the last input's decoding stopped
    const auto [read, failures] = readAll(
        options, inputs, io, log, out,
        [&](scan::Source& source, const std::string& name, std::uint64_t start, std::string_view label) {
            ++files;
            output->input(name);
            checker.begin(label, start);
            check::Checker::Batch batch(checker);
            scan::ReadResult r = scan::readInput(source, name, inputs.encoding, batch);
            batch.flush();
            stopped = checker.where();
            // What was found before a decoding error is reported too.
            checker.end();
            return r;
        },
        [&] {
            return std::pair{stopped.line, stopped.column};
        });
    output->finish(checker.counts(), options.checkClasses, files);
    const Status written = out.flush();
    const int found = checker.total() > 0 ? 2 : 0;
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
    check::Inventory inventory;
    const auto [read, failures] = readAll(
        options, inputs, io, log, out,
        [&](scan::Source& source, const std::string& name, std::uint64_t start, std::string_view label) {
            inventory.begin(name, label, start);
            return scan::readInput(source, name, inputs.encoding, [&](CodePoint c) { inventory.feed(c); });
        },
        [&] { return inventory.where(); });
    if (!read) {
        log.error(read.error());
        return 1;
    }
    if (options.json) {
        inventory.writeJSON(out);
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
