/*
 * Builds the aggregate and detail results from a run's code point counts. Both take their totals
 * from an age tracker fed beforehand, fill the summary in one pass over the distinct code points,
 * and then let exact measures, when there are any, replace the normalization verdicts. A run
 * without characters skips those steps and keeps its summary fields empty.
 */
#include "report/results.hpp"

#include <vector>

#include "ucd/norm.hpp"
#include "ucd/registry.hpp"

namespace tallix::report {

ucd::age::Tracker trackAges(const scan::CodePointCounts& counts) {
    ucd::age::Tracker max;
    counts.forEach([&](CodePoint c, std::uint64_t n) { max.observe(c, static_cast<std::int64_t>(n)); });
    return max;
}

// At most one half of the pair is filled: the label when all inputs agree, the map when they
// differ. Without inputs both stay empty.
std::pair<std::string, std::optional<TextMap>> encodingSummary(std::span<const report::InputSource> sources) {
    if (sources.empty()) return {"", std::nullopt};
    bool same = true;
    for (const auto& s : sources) same = same && s.encoding == sources.front().encoding;
    if (same) return {std::string(scan::label(sources.front().encoding)), std::nullopt};
    TextMap map;
    // Inputs that share a name share one entry, and the last one's label wins.
    for (const auto& s : sources) map.insert_or_assign(s.name, std::string(scan::label(s.encoding)));
    return {"", std::move(map)};
}

namespace {

// Steps shared by both documents: everything but the character count.
void summarize(std::span<const report::InputSource> sources, const scan::CodePointCounts& counts,
               const ucd::age::Tracker& max, AggregateResult& out) {
    std::tie(out.encoding, out.encodings) = encodingSummary(sources);
    out.assigned = max.assigned();
    out.unassigned = max.unassigned();
    out.age = std::string(max.version());

    std::vector<ucd::PropertyHistogram> histograms;
    for (const ucd::Property& p : ucd::properties()) {
        if (p.counted()) histograms.emplace_back(p);
    }
    ucd::norm::Summary norm;
    counts.forEach([&](CodePoint c, std::uint64_t count) {
        // Histograms are weighted by the count, while the normalization summary sees each distinct
        // code point once, whatever its count.
        auto n = static_cast<std::int64_t>(count);
        for (ucd::PropertyHistogram& h : histograms) h.observe(c, n);
        norm.observe(c);
    });
    for (const ucd::PropertyHistogram& h : histograms) out.histograms[ucd::indexOf(h.property().id)] = h.map();
    out.normalized = norm.label();
    if (auto m = norm.map()) out.norm = TextMap(m->begin(), m->end());
}

// The total comes from the tracker and not from the counts, so the tracker has to be fed with the
// same counts that are being reported.
std::int64_t totalChars(const ucd::age::Tracker& max) { return max.assigned() + max.unassigned(); }

// With the measures, their verdicts on the whole text take the place of the
// quick check's: "all", the forms the text is in, else "unknown" when some
// form could not be checked, else "no"; per form "yes", "no" or "unknown".
void takeExactVerdicts(AggregateResult& out) {
    // Has to run after summarize(), which sets `normalized`; called before it, this would return
    // here and change nothing.
    if (!out.measures || out.normalized.empty()) return;
    constexpr std::string_view kNames[] = {"NFC", "NFD", "NFKC", "NFKD"};
    constexpr std::string_view kKeys[] = {"nfc", "nfd", "nfkc", "nfkd"};
    std::string label;
    int yes = 0;
    bool unknown = false;
    TextMap norm;
    for (int f = 0; f < measure::kForms; ++f) {
        std::string_view verdict = "no";
        switch (out.measures->forms[f].verdict) {
        case measure::Verdict::Yes:
            verdict = "yes";
            // The old value of `yes` decides on the separator: with NFC and NFKC in force, the
            // label grows from "NFC" to "NFC, NFKC".
            if (yes++ > 0) label += ", ";
            label += kNames[f];
            break;
        case measure::Verdict::No: break;
        case measure::Verdict::Unknown:
            verdict = "unknown";
            unknown = true;
            break;
        }
        norm.insert_or_assign(std::string(kKeys[f]), std::string(verdict));
    }
    // With one to three forms in force the list stands as built, even if another form is unknown;
    // that one shows only in the per-form map.
    if (yes == measure::kForms) {
        label = "all";
    } else if (yes == 0) {
        label = unknown ? "unknown" : "no";
    }
    out.normalized = std::move(label);
    out.norm = std::move(norm);
}

}  // namespace

namespace {

AggregateResult aggregateWith(std::span<const report::InputSource> sources, const scan::CodePointCounts& counts,
                              const ucd::age::Tracker& max, const std::optional<measure::MeasureResult>& measures) {
    AggregateResult out;
    out.chars = totalChars(max);
    out.measures = measures;
    // An empty run still reports a character count of 0 and its measures, but no encoding, age or
    // histograms.
    if (*out.chars == 0) return out;
    summarize(sources, counts, max, out);
    takeExactVerdicts(out);
    return out;
}

}  // namespace

AggregateResult buildAggregate(std::span<const report::InputSource> sources, const scan::CodePointCounts& counts,
                               const ucd::age::Tracker& max) {
    // Measures belong to a single input here, so they are used only when there is exactly one; for
    // several inputs none are reported.
    return aggregateWith(sources, counts, max, sources.size() == 1 ? sources.front().measures : std::nullopt);
}

AggregateResult buildAggregate(const report::RunInputs& inputs, const ucd::age::Tracker& max) {
    return aggregateWith(inputs.sources, inputs.counts, max, inputs.measures);
}

DetailResult buildDetail(const report::RunInputs& inputs, const ucd::age::Tracker& max) {
    DetailResult out;
    CodePoint only = 0;
    if (!inputs.sequencesKept) {
        // Keeps the last code point visited, which is the only one when the run holds at most one,
        // as this path requires.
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
            // An input with a count of 0 gets this value as well, but DetailGroup::forEach uses it
            // only when the count is 1.
            g.single = only;
        }
        out.records += s.codePointCount;
        out.groups.push_back(g);
    }
    // Set before the early return, so that an empty run keeps its measures. The summary's `chars`
    // stays unset; `records` holds the length instead.
    out.summary.measures = inputs.measures;
    if (totalChars(max) == 0) return out;
    summarize(inputs.sources, inputs.counts, max, out.summary);
    takeExactVerdicts(out.summary);
    return out;
}

}  // namespace tallix::report
