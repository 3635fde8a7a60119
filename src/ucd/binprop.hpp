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

// Counts of property names over many code points: every name of a code
// point's props() is counted.
class Histogram {
public:
    void observe(CodePoint c, std::int64_t n = 1);
    std::optional<Counts> map() const;

private:
    LabelCounts counts_;
};

}  // namespace tallix::ucd::binprop
