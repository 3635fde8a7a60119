// Numeric_Type of a code point, as its long value: "Decimal", "Digit",
// "Numeric", or "None" for code points the data lines do not list.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd::numeric {

using ucd::Counts;
using ucd::Entry;
using ucd::Lookup;
using ucd::SortedEntries;

// The numeric type of c; found for every code point from 0 to 0x10FFFF,
// not found outside that span.
Lookup Type(CodePoint c);

// Counts of numeric types over many code points.
class Hist {
public:
    // Counts c's numeric type n times.
    void Observe(CodePoint c, std::int64_t n = 1);
    // The counts, or no map when nothing was counted.
    std::optional<Counts> Map() const;

private:
    LabelCounts counts_;
};

}  // namespace tallix::ucd::numeric
