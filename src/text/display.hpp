// Texts from outside (file names above all) shown to a person on a
// terminal: whatever could act on the terminal or hide from the reader is
// shown as a visible escape instead of being written raw.
#pragma once

#include <string>
#include <string_view>

#include "base/code_point.hpp"

namespace tallix::text {

// Whether a character may stand as itself in text shown to a person.
using VisibleFunc = bool (*)(CodePoint c);

// `bytes` with every character `visible` refuses written as an escape:
// \a \b \t \n \v \f \r for those controls, \xHH for other characters below
// U+0080, \uHHHH or \UHHHHHHHH beyond, and \xHH for each byte that is not
// part of valid UTF-8 (lower-case hex). A text of printable ASCII comes back
// unchanged without asking `visible`.
std::string displayText(std::string_view bytes, VisibleFunc visible);

}  // namespace tallix::text
