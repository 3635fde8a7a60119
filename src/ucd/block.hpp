// Block of a code point, as its short alias ("ASCII", "Latin_1_Sup").
// Code points between blocks answer "NB" (No_Block).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd::block {

using ucd::Counts;
using ucd::Entry;
using ucd::Lookup;
using ucd::SortedEntries;

// The short alias of c; found for every code point from 0 to 0x10FFFF,
// not found outside that span.
Lookup Block(CodePoint c);

// Long alias of a short alias, or not found.
Lookup Name(std::string_view shortAlias);

// "Basic_Latin (ASCII)" for a known alias, else the text unchanged.
std::string Label(std::string_view shortAlias);

// Counts of blocks over many code points (Observe, Map).
class Hist : public TableHist {
public:
    Hist();
};

}  // namespace tallix::ucd::block
