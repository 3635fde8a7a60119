// The run's data, as input collection leaves it for the report stage: each
// decoded input, the run's code point counts, and, when every character is
// to be reported, each input's code points in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "measure/measures.hpp"
#include "scan/counts.hpp"
#include "scan/encoding.hpp"
#include "scan/sequence.hpp"

namespace tallix::report {

// One decoded input.
struct InputSource {
    std::string name;                                // path as given, or "-"
    scan::Encoding encoding = scan::Encoding::Utf8;  // the encoding it was decoded with
    std::uint64_t codePointCount = 0;
    scan::CodePointSequence sequence;                // kept only when every character is reported
    std::optional<measure::MeasureResult> measures;  // with --measure
};

struct RunInputs {
    std::vector<InputSource> sources;
    scan::CodePointCounts counts;
    bool sequencesKept = false;
    std::optional<measure::MeasureResult> measures;  // of all inputs, with --measure
};

}  // namespace tallix::report
