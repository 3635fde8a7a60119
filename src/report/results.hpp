// The two documents a run reports: the aggregate summary, and the detail
// document (every character, grouped by input, then the same summary).
//
// Both are built from the run's code point counts rather than from the
// code points themselves: every histogram, the age maximum and the
// normalization summary are computed once per distinct code point, weighted
// by how often it occurs. Per-character records are made only as the detail
// report is written, from the sequences kept for it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/counts.hpp"
#include "report/sequence.hpp"
#include "ucd/age.hpp"
#include "ucd/range.hpp"

namespace tallix::report {

using TextMap = std::map<std::string, std::string, std::less<>>;

// One decoded input.
struct inputSource {
    std::string Name;              // path as given, or "-"
    std::string_view Encoding;     // one of the five labels
    std::uint64_t count = 0;       // code points decoded
    CodePointSequence CodePoints;  // kept only when every character is reported
};

// Everything input collection leaves for the report stage.
struct RunInputs {
    std::vector<inputSource> sources;
    CodePointCounts counts;
    bool sequencesKept = false;
};

struct aggregateResult {
    std::string Encoding;
    std::optional<TextMap> Encodings;
    std::string Age;
    std::optional<std::int64_t> Assigned;
    std::optional<std::int64_t> Unassigned;
    std::optional<std::int64_t> Chars;
    std::optional<ucd::Counts> Ages, Categories, Blocks, Scripts, EAW, Bidi, Numeric, Emoji, Props;
    std::string Normalized;
    std::optional<TextMap> Norm;
};

// One input's share of the detail report. Its characters come from the
// kept sequence, or, when nothing was kept, from the run's only code point.
struct detailGroup {
    std::string_view name;
    std::string_view encoding;
    std::uint64_t count = 0;
    const CodePointSequence* sequence = nullptr;
    CodePoint single = 0;

    // Calls f(code point) in decoding order; f answers false to stop.
    template <class F>
    bool forEach(F&& f) const {
        if (sequence != nullptr) return sequence->forEach(f);
        if (count == 1) return f(single);
        return true;
    }
};

struct detailResult {
    std::uint64_t records = 0;        // length of the character list
    aggregateResult summary;          // every field but Chars
    std::vector<detailGroup> groups;  // one per input, in input order
};

// The run's age tracker, fed with every distinct code point and its count.
ucd::age::Max trackAges(const CodePointCounts& counts);

// (Encoding, Encodings): one shared label, or a map from input name to label.
std::pair<std::string, std::optional<TextMap>> encodingSummary(std::span<const inputSource> sources);

aggregateResult buildAggregate(const RunInputs& inputs, const ucd::age::Max& max);
// The aggregate of some inputs and their counts, e.g. of one input alone.
aggregateResult buildAggregate(std::span<const inputSource> sources, const CodePointCounts& counts,
                               const ucd::age::Max& max);
// `inputs` must outlive the answer. Without kept sequences the run must hold
// at most one code point.
detailResult buildDetail(const RunInputs& inputs, const ucd::age::Max& max);

}  // namespace tallix::report
