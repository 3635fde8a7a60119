// The two documents a run reports: the aggregate summary, and the detail
// document (every character, grouped by input, then the same summary).
//
// Both are built from the run's code point counts rather than from the
// code points themselves: every histogram, the age maximum and the
// normalization summary are computed once per distinct code point, weighted
// by how often it occurs. Per-character records are made only as the detail
// report is written, from the sequences kept for it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/inputs.hpp"
#include "ucd/age.hpp"
#include "ucd/range.hpp"
#include "ucd/registry.hpp"

namespace tallix::report {

using TextMap = std::map<std::string, std::string, std::less<>>;

struct AggregateResult {
    std::string encoding;
    std::optional<TextMap> encodings;
    std::string age;
    std::optional<std::int64_t> assigned;
    std::optional<std::int64_t> unassigned;
    std::optional<std::int64_t> chars;
    // One histogram per counted property of the registry, by its position.
    std::array<std::optional<ucd::Counts>, ucd::kPropertyCount> histograms;
    std::string normalized;
    std::optional<TextMap> norm;
    std::optional<measure::MeasureResult> measures;  // with --measure
};

// One input's share of the detail report. Its characters come from the
// kept sequence, or, when nothing was kept, from the run's only code point.
struct DetailGroup {
    std::string_view name;
    std::string_view encoding;
    std::uint64_t count = 0;
    const scan::CodePointSequence* sequence = nullptr;
    CodePoint single = 0;

    // Calls f(code point) in decoding order; f answers false to stop.
    template <class F>
    bool forEach(F&& f) const {
        if (sequence != nullptr) return sequence->forEach(f);
        if (count == 1) return f(single);
        return true;
    }
};

struct DetailResult {
    std::uint64_t records = 0;        // length of the character list
    AggregateResult summary;          // every field but chars
    std::vector<DetailGroup> groups;  // one per input, in input order
};

// The run's age tracker, fed with every distinct code point and its count.
ucd::age::Tracker trackAges(const scan::CodePointCounts& counts);

// (encoding, encodings): one shared label, or a map from input name to label.
std::pair<std::string, std::optional<TextMap>> encodingSummary(std::span<const report::InputSource> sources);

AggregateResult buildAggregate(const report::RunInputs& inputs, const ucd::age::Tracker& max);
// The aggregate of some inputs and their counts, e.g. of one input alone.
AggregateResult buildAggregate(std::span<const report::InputSource> sources, const scan::CodePointCounts& counts,
                               const ucd::age::Tracker& max);
// `inputs` must outlive the answer. Without kept sequences the run must hold
// at most one code point.
DetailResult buildDetail(const report::RunInputs& inputs, const ucd::age::Tracker& max);

}  // namespace tallix::report
