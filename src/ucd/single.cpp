/*
 * Judges a code point by the first letter of its general category label, with U+0020 let through
 * before the lookup.
 */
#include "ucd/single.hpp"

#include "ucd/registry.hpp"

namespace tallix::ucd {

bool isPrintable(CodePoint c) {
    if (c == 0x20) {
        return true;
    }
    const Lookup gc = kCategory.lookup(c);
    if (!gc.found) {
        return false;
    }
    switch (gc.label.front()) {
    case 'L':
    case 'M':
    case 'N':
    case 'P':
    case 'S': return true;
    default: return false;
    }
}

}  // namespace tallix::ucd
