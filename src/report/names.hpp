// Input names as a person sees them in the text reports and on the console.
#pragma once

#include <string>
#include <string_view>

#include "base/code_point.hpp"

namespace tallix::report {

// Whether c shows as itself: printable (letters, marks, numbers,
// punctuation, symbols, the ASCII space) and not default-ignorable, so no
// control, bidi control, invisible format character or filler.
bool shownAsItself(CodePoint c);

// `name` with every character that is not shown as itself, and every byte
// that is not valid UTF-8, escaped visibly (\x1b, \u202e, \xff).
std::string shownName(std::string_view name);

}  // namespace tallix::report
