// General_Category of a code point, as its two-letter short alias ("Lu").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd::category {

using ucd::Counts;
using ucd::Entry;
using ucd::Lookup;
using ucd::SortedEntries;

// The short alias of c. The table covers 0..0x10FFFF without a gap, so only
// values outside that span are not found.
Lookup Category(CodePoint c);

// Long alias of a short alias ("Lu" -> "Uppercase_Letter"), or not found.
Lookup Name(std::string_view shortAlias);

// "Uppercase_Letter (Lu)" for a known alias, else the text unchanged.
std::string Label(std::string_view shortAlias);

// Letters, marks, numbers, punctuation and symbols, and U+0020 SPACE; no
// other space, control, format, surrogate, private-use or unassigned code
// point, and nothing outside 0..0x10FFFF.
bool IsPrintable(CodePoint c);

// Counts of categories over many code points (Observe, Map).
class Hist : public TableHist {
public:
    Hist();
};

}  // namespace tallix::ucd::category
