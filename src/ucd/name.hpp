// Character names: the Unicode Name property, with template names filled
// in ("CJK UNIFIED IDEOGRAPH-4E00"), the UCD's name corrections in place of
// the names it marks as mistaken, and the conventional names of the control
// characters, which have no Name property.
#pragma once

#include <string>

#include "ucd/range.hpp"

namespace tallix::ucd::name {

// The name of c, or not found (reserved, private-use, surrogate and
// noncharacter code points, and values outside 0..0x10FFFF). A name built
// from a template is written into `scratch` and the answer points into it;
// every other answer points at constant text and leaves `scratch` alone.
Lookup lookup(CodePoint c, std::string& scratch);

}  // namespace tallix::ucd::name
