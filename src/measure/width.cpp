/*
 * Tests a code point's East Asian Width label in the registry.
 */
#include "measure/width.hpp"

#include "ucd/registry.hpp"

namespace tallix::measure {

bool isAmbiguous(CodePoint c) { return ucd::kEastAsianWidth.lookup(c).label == "A"; }

}  // namespace tallix::measure
