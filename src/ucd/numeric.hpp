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

// Counts of numeric types over many code points (Observe, Map).
class Hist : public TableHist {
public:
    Hist();
};

}  // namespace tallix::ucd::numeric
