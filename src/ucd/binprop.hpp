// Binary properties of a code point: which of 32 yes/no properties of
// PropList.txt and DerivedCoreProperties.txt it has ("Alphabetic",
// "White_Space", "ID_Start", ...), named by their UCD long names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd::binprop {

// Whether c has the property `prop`; false for a name that is not one of
// the 32.
bool has(CodePoint c, std::string_view prop);

// The names of the properties c has, sorted by bytes ("ASCII_Hex_Digit"
// before "Alphabetic"); empty for a code point without any, and for values
// outside 0..0x10FFFF.
LabelList props(CodePoint c);

// props as bits over propertyLabels(), the 32 names sorted by bytes.
std::uint32_t propertySet(CodePoint c);
const LabelSet& propertyLabels();

}  // namespace tallix::ucd::binprop
