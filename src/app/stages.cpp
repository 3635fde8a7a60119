#include "app/stages.hpp"

#include "app/collect.hpp"
#include "app/terminal.hpp"
#include "parallel/decode_input.hpp"
#include "report/json.hpp"
#include "report/results.hpp"
#include "report/text.hpp"
#include "scan/encoding.hpp"
#include "text/writer.hpp"

namespace tallix::app {

namespace {

// Chooses the document and the writer, and writes the report.
Status writeReport(const Options& options, const report::RunInputs& inputs, const ucd::age::Max& max, const RunIO& io) {
    text::Writer out(io.out, "/dev/stdout");
    const report::ColumnsFunc columns = [fd = io.out] { return stdoutColumns(fd); };
    const std::int64_t total = max.Assigned() + max.Unassigned();
    if (options.Details || total == 1) {
        const report::detailResult doc = report::buildDetail(inputs, max);
        if (options.JSON) return report::writeJSON(out, doc);
        if (Status s = report::writeDetailTabular(out, doc, columns); !s) return s;
        return out.flush();
    }
    const report::aggregateResult doc = report::buildAggregate(inputs, max);
    if (options.JSON) return report::writeJSON(out, doc);
    if (!doc.Chars || *doc.Chars == 0) return {};
    if (Status s = report::writeAggregateTabular(out, doc, columns); !s) return s;
    return out.flush();
}

}  // namespace

int runInputsAndReport(const Options& options, const std::vector<std::string>& files, const RunIO& io, Logger& log) {
    Result<std::string> encoding = scan::NormalizeEncoding(options.Encoding);
    if (!encoding) {
        log.error(encoding.error().text());
        return 1;
    }

    CollectRequest request{io.in, files, *encoding, options.Details};
    request.jobs = options.Jobs != 0 ? options.Jobs : parallel::availableCpus();
    report::RunInputs inputs;
    const Status collected =
        collect(request, inputs, [&](std::string_view source, std::string_view bom, std::string_view requested) {
            log.warn("BOM overrides --encoding", {{"source", source}, {"bom", bom}, {"encoding", requested}});
        });
    if (!collected) {
        log.error(collected.error().text());
        return 1;
    }

    const ucd::age::Max max = report::trackAges(inputs.counts);
    if (max.Unassigned() > 0) log.warn("input contains unassigned code points", {{"count", max.Unassigned()}});

    if (Status written = writeReport(options, inputs, max, io); !written) {
        log.error(written.error().text());
        return 1;
    }
    return 0;
}

}  // namespace tallix::app
