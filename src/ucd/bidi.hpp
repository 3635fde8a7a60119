// Bidi_Class of a code point, as its short alias ("L", "AN").
// Code points the data lines do not list answer "L" (Left_To_Right).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd::bidi {

using ucd::Counts;
using ucd::Entry;
using ucd::Lookup;
using ucd::SortedEntries;

// The short alias of c; found for every code point from 0 to 0x10FFFF,
// not found outside that span.
Lookup Class(CodePoint c);

// Long alias of a short alias, or not found.
Lookup Name(std::string_view shortAlias);

// "Left_To_Right (L)" for a known alias, else the text unchanged.
std::string Label(std::string_view shortAlias);

// Counts of bidirectional classes over many code points (Observe, Map).
class Hist : public TableHist {
public:
    Hist();
};

}  // namespace tallix::ucd::bidi
