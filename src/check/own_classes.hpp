// The classes a code point has by itself, whatever its neighbours: bidi
// control, control, noncharacter, unassigned, private use, byte-order mark,
// above ASCII, a space other than U+0020. Whether an invisible character fits its neighbours is the
// invisible unit's to say (invisible.hpp), words the word unit's.
#pragma once

#include <cstdint>

#include "base/code_point.hpp"
#include "check/classes.hpp"
#include "ucd/check_table.hpp"

namespace tallix::check {

inline ClassSet ownClasses(CodePoint c, std::uint16_t flags) {
    namespace f = ucd::check::flags;
    ClassSet mask = 0;
    if ((flags & f::kBidi) != 0) mask |= bit(Class::Bidi);
    if ((flags & f::kControl) != 0) mask |= bit(Class::Control);
    if ((flags & f::kNonchar) != 0) mask |= bit(Class::Nonchar);
    if ((flags & f::kUnassigned) != 0) mask |= bit(Class::Unassigned);
    if ((flags & f::kPrivate) != 0) mask |= bit(Class::Private);
    if (c == 0xFEFF) mask |= bit(Class::Bom);
    if (c >= 0x80) mask |= bit(Class::Nonascii);
    if ((flags & f::kBlank) != 0 && c != 0x20) mask |= bit(Class::Spaces);
    return mask;
}

}  // namespace tallix::check
