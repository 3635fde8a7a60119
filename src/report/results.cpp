#include "report/results.hpp"

#include "ucd/binprop.hpp"
#include "ucd/emoji.hpp"
#include "ucd/norm.hpp"
#include "ucd/single.hpp"

namespace tallix::report {

ucd::age::Tracker trackAges(const scan::CodePointCounts& counts) {
    ucd::age::Tracker max;
    counts.forEach([&](CodePoint c, std::uint64_t n) { max.observe(c, static_cast<std::int64_t>(n)); });
    return max;
}

std::pair<std::string, std::optional<TextMap>> encodingSummary(std::span<const scan::InputSource> sources) {
    if (sources.empty()) return {"", std::nullopt};
    bool same = true;
    for (const auto& s : sources) same = same && s.encoding == sources.front().encoding;
    if (same) return {std::string(scan::label(sources.front().encoding)), std::nullopt};
    TextMap map;
    for (const auto& s : sources) map.insert_or_assign(s.name, std::string(scan::label(s.encoding)));
    return {"", std::move(map)};
}

namespace {

// Steps shared by both documents: everything but the character count.
void summarize(std::span<const scan::InputSource> sources, const scan::CodePointCounts& counts,
               const ucd::age::Tracker& max, AggregateResult& out) {
    std::tie(out.encoding, out.encodings) = encodingSummary(sources);
    out.assigned = max.assigned();
    out.unassigned = max.unassigned();
    out.age = std::string(max.version());

    ucd::age::Histogram ages;
    ucd::TableHistogram categories(ucd::kCategory);
    ucd::TableHistogram blocks(ucd::kBlock);
    ucd::TableHistogram scripts(ucd::kScript);
    ucd::TableHistogram widths(ucd::kEastAsianWidth);
    ucd::TableHistogram bidi(ucd::kBidiClass);
    ucd::TableHistogram numeric(ucd::kNumericType);
    ucd::emoji::Histogram emoji;
    ucd::binprop::Histogram props;
    ucd::norm::Summary norm;
    counts.forEach([&](CodePoint c, std::uint64_t count) {
        auto n = static_cast<std::int64_t>(count);
        ages.observe(c, n);
        categories.observe(c, n);
        blocks.observe(c, n);
        scripts.observe(c, n);
        widths.observe(c, n);
        bidi.observe(c, n);
        numeric.observe(c, n);
        emoji.observe(c, n);
        props.observe(c, n);
        norm.observe(c);
    });
    out.ages = ages.map();
    out.categories = categories.map();
    out.blocks = blocks.map();
    out.scripts = scripts.map();
    out.widths = widths.map();
    out.bidi = bidi.map();
    out.numeric = numeric.map();
    out.emoji = emoji.map();
    out.props = props.map();
    out.normalized = norm.label();
    if (auto m = norm.map()) out.norm = TextMap(m->begin(), m->end());
}

std::int64_t totalChars(const ucd::age::Tracker& max) { return max.assigned() + max.unassigned(); }

}  // namespace

AggregateResult buildAggregate(std::span<const scan::InputSource> sources, const scan::CodePointCounts& counts,
                               const ucd::age::Tracker& max) {
    AggregateResult out;
    out.chars = totalChars(max);
    if (*out.chars == 0) return out;
    summarize(sources, counts, max, out);
    return out;
}

AggregateResult buildAggregate(const scan::RunInputs& inputs, const ucd::age::Tracker& max) {
    return buildAggregate(inputs.sources, inputs.counts, max);
}

DetailResult buildDetail(const scan::RunInputs& inputs, const ucd::age::Tracker& max) {
    DetailResult out;
    CodePoint only = 0;
    if (!inputs.sequencesKept) {
        inputs.counts.forEach([&](CodePoint c, std::uint64_t) { only = c; });
    }
    for (const auto& s : inputs.sources) {
        DetailGroup g;
        g.name = s.name;
        g.encoding = scan::label(s.encoding);
        g.count = s.codePointCount;
        if (inputs.sequencesKept) {
            g.sequence = &s.sequence;
        } else {
            g.single = only;
        }
        out.records += s.codePointCount;
        out.groups.push_back(g);
    }
    if (totalChars(max) == 0) return out;
    summarize(inputs.sources, inputs.counts, max, out.summary);
    return out;
}

}  // namespace tallix::report
