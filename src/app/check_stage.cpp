// The check and the inventory: every input is read as for the report, with
// the same messages, and its code points go to the checker or the
// inventory instead of the counts.
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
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

// Opens each input in turn (standard input for "-" or when there is none)
// and hands it to `each(source, name, start, label)` to decode; stops at
// the first failure, which it answers.
template <class Each>
Status forEachInput(const std::vector<std::string>& files, int stdinFd, const std::string& encoding, Logger& log,
                    Each&& each) {
    const auto one = [&](scan::Source& source, const std::string& name) -> Status {
        // The label the reader will settle on, for the byte offsets.
        const scan::BOM bom = scan::detectBOM(source);
        std::string_view label = bom.label;
        if (bom.length == 0 && !encoding.empty()) label = encoding;
        scan::ReaderResult result = each(source, name, static_cast<std::uint64_t>(bom.length), label);
        if (!result.overridden.empty()) {
            log.warn("BOM overrides --encoding",
                     {{"source", name}, {"bom", result.label}, {"encoding", result.overridden}});
        }
        return std::move(result.status);
    };
    if (files.empty()) {
        scan::Source source(stdinFd, "/dev/stdin");
        return one(source, "-");
    }
    for (const std::string& name : files) {
        if (name == "-") {
            scan::Source source(stdinFd, "/dev/stdin");
            if (Status s = one(source, name); !s) return s;
            continue;
        }
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            const int err = errno;
            return fail("open failed: path " + name + ": open " + name + ": " + std::strerror(err));
        }
        scan::Source source(fd, name);
        Status s = one(source, name);
        ::close(fd);
        if (!s) return s;
    }
    return {};
}

}  // namespace

int runCheck(const Options& options, const std::vector<std::string>& files, const RunIO& io, Logger& log) {
    Result<std::string> encoding = scan::NormalizeEncoding(options.Encoding);
    if (!encoding) {
        log.error(encoding.error().text());
        return 1;
    }
    text::Writer out(io.out, "/dev/stdout");
    const std::string version(version::builtSettings().Version);
    check::OutputConfig outConfig;
    outConfig.form = options.Sarif ? check::Form::Sarif : options.JSON ? check::Form::Json : check::Form::Text;
    outConfig.color = isTerminal(io.out);
    outConfig.toolVersion = version;
    std::unique_ptr<check::Output> output = check::makeOutput(out, outConfig);
    check::Checker checker({options.CheckClasses, options.Allow, outConfig.form == check::Form::Text}, *output);

    std::uint64_t inputs = 0;
    const Status read = forEachInput(
        files, io.in, *encoding, log,
        [&](scan::Source& source, const std::string& name, std::uint64_t start, std::string_view label) {
            ++inputs;
            output->input(name);
            checker.begin(label, start);
            scan::ReaderResult r = scan::Reader(source, name, *encoding, [&](CodePoint c) { checker.feed(c); });
            // What was found before a decoding error is reported too.
            checker.end();
            return r;
        });
    output->finish(checker.counts(), options.CheckClasses, inputs);
    const Status written = out.flush();
    if (!read) {
        log.error(read.error().text());
        return 1;
    }
    if (!written) {
        log.error(written.error().text());
        return 1;
    }
    return checker.total() > 0 ? 2 : 0;
}

int runInventory(const Options& options, const std::vector<std::string>& files, const RunIO& io, Logger& log) {
    Result<std::string> encoding = scan::NormalizeEncoding(options.Encoding);
    if (!encoding) {
        log.error(encoding.error().text());
        return 1;
    }
    check::Inventory inventory;
    const Status read =
        forEachInput(files, io.in, *encoding, log,
                     [&](scan::Source& source, const std::string& name, std::uint64_t start, std::string_view label) {
                         inventory.begin(name, label, start);
                         return scan::Reader(source, name, *encoding, [&](CodePoint c) { inventory.feed(c); });
                     });
    if (!read) {
        log.error(read.error().text());
        return 1;
    }
    text::Writer out(io.out, "/dev/stdout");
    if (options.JSON) {
        inventory.writeJSON(out);
    } else {
        inventory.writeText(out);
    }
    if (const Status written = out.flush(); !written) {
        log.error(written.error().text());
        return 1;
    }
    return 0;
}

}  // namespace tallix::app
