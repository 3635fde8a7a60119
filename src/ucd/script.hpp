// Script of a code point, as its four-letter short alias ("Latn").
// Code points Scripts.txt does not list answer "Zzzz" (Unknown).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd::script {

using ucd::Counts;
using ucd::Entry;
using ucd::Lookup;
using ucd::SortedEntries;

// The short alias of c; found for every code point from 0 to 0x10FFFF,
// not found outside that span.
Lookup Script(CodePoint c);

// Long alias of a short alias, or not found.
Lookup Name(std::string_view shortAlias);

// "Latin (Latn)" for a known alias, else the text unchanged.
std::string Label(std::string_view shortAlias);

// Counts of scripts over many code points (Observe, Map).
class Hist : public TableHist {
public:
    Hist();
};

}  // namespace tallix::ucd::script
