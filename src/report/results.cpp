#include "report/results.hpp"

#include "ucd/bidi.hpp"
#include "ucd/binprop.hpp"
#include "ucd/block.hpp"
#include "ucd/category.hpp"
#include "ucd/eaw.hpp"
#include "ucd/emoji.hpp"
#include "ucd/norm.hpp"
#include "ucd/numeric.hpp"
#include "ucd/script.hpp"

namespace tallix::report {

ucd::age::Max trackAges(const CodePointCounts& counts) {
    ucd::age::Max max;
    counts.forEach([&](CodePoint c, std::uint64_t n) { max.Observe(c, static_cast<std::int64_t>(n)); });
    return max;
}

std::pair<std::string, std::optional<TextMap>> encodingSummary(std::span<const inputSource> sources) {
    if (sources.empty()) return {"", std::nullopt};
    bool same = true;
    for (const auto& s : sources) same = same && s.Encoding == sources.front().Encoding;
    if (same) return {std::string(sources.front().Encoding), std::nullopt};
    TextMap map;
    for (const auto& s : sources) map.insert_or_assign(s.Name, std::string(s.Encoding));
    return {"", std::move(map)};
}

namespace {

// Steps shared by both documents: everything but the character count.
void summarize(std::span<const inputSource> sources, const CodePointCounts& counts, const ucd::age::Max& max,
               aggregateResult& out) {
    std::tie(out.Encoding, out.Encodings) = encodingSummary(sources);
    out.Assigned = max.Assigned();
    out.Unassigned = max.Unassigned();
    out.Age = std::string(max.Version());

    ucd::age::Hist ages;
    ucd::category::Hist categories;
    ucd::block::Hist blocks;
    ucd::script::Hist scripts;
    ucd::eaw::Hist widths;
    ucd::bidi::Hist bidi;
    ucd::numeric::Hist numeric;
    ucd::emoji::Hist emoji;
    ucd::binprop::Hist props;
    ucd::norm::Summary norm;
    counts.forEach([&](CodePoint c, std::uint64_t count) {
        auto n = static_cast<std::int64_t>(count);
        ages.Observe(c, n);
        categories.Observe(c, n);
        blocks.Observe(c, n);
        scripts.Observe(c, n);
        widths.Observe(c, n);
        bidi.Observe(c, n);
        numeric.Observe(c, n);
        emoji.Observe(c, n);
        props.Observe(c, n);
        norm.Observe(c);
    });
    out.Ages = ages.Map();
    out.Categories = categories.Map();
    out.Blocks = blocks.Map();
    out.Scripts = scripts.Map();
    out.EAW = widths.Map();
    out.Bidi = bidi.Map();
    out.Numeric = numeric.Map();
    out.Emoji = emoji.Map();
    out.Props = props.Map();
    out.Normalized = norm.Label();
    if (auto m = norm.Map()) out.Norm = TextMap(m->begin(), m->end());
}

std::int64_t totalChars(const ucd::age::Max& max) { return max.Assigned() + max.Unassigned(); }

}  // namespace

aggregateResult buildAggregate(std::span<const inputSource> sources, const CodePointCounts& counts,
                               const ucd::age::Max& max) {
    aggregateResult out;
    out.Chars = totalChars(max);
    if (*out.Chars == 0) return out;
    summarize(sources, counts, max, out);
    return out;
}

aggregateResult buildAggregate(const RunInputs& inputs, const ucd::age::Max& max) {
    return buildAggregate(inputs.sources, inputs.counts, max);
}

detailResult buildDetail(const RunInputs& inputs, const ucd::age::Max& max) {
    detailResult out;
    CodePoint only = 0;
    if (!inputs.sequencesKept) {
        inputs.counts.forEach([&](CodePoint c, std::uint64_t) { only = c; });
    }
    for (const auto& s : inputs.sources) {
        detailGroup g;
        g.name = s.Name;
        g.encoding = s.Encoding;
        g.count = s.count;
        if (inputs.sequencesKept) {
            g.sequence = &s.CodePoints;
        } else {
            g.single = only;
        }
        out.records += s.count;
        out.groups.push_back(g);
    }
    if (totalChars(max) == 0) return out;
    summarize(inputs.sources, inputs.counts, max, out.summary);
    return out;
}

}  // namespace tallix::report
