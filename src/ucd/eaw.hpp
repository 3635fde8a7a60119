// East_Asian_Width of a code point, as its short alias ("Na", "W").
// Code points EastAsianWidth.txt does not list answer "N" (Neutral).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd::eaw {

using ucd::Counts;
using ucd::Entry;
using ucd::Lookup;
using ucd::SortedEntries;

// The short alias of c; found for every code point from 0 to 0x10FFFF,
// not found outside that span.
Lookup Width(CodePoint c);

// Long alias of a short alias, or not found.
Lookup Name(std::string_view shortAlias);

// "Narrow (Na)" for a known alias, else the text unchanged.
std::string Label(std::string_view shortAlias);

// Counts of widths over many code points (Observe, Map).
class Hist : public TableHist {
public:
    Hist();
};

}  // namespace tallix::ucd::eaw
