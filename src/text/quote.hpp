// Quoting of texts for messages and log values: the text between double
// quotes, with backslash escapes for everything that would not print as
// itself.
#pragma once

#include <string>
#include <string_view>

#include "base/code_point.hpp"

namespace tallix::text {

// "..." with \" and \\; \a \b \f \n \r \t \v for those controls; other
// characters that are not printable as \xHH (below U+0080), \uHHHH or
// \UHHHHHHHH; every byte that is not part of valid UTF-8 as \xHH. Hex digits
// are lower case. The characters `printable` accepts stand as they are (the
// program passes ucd::isPrintable: letters, marks, numbers, punctuation,
// symbols and the ASCII space).
using PrintableFn = bool (*)(CodePoint);
std::string quote(std::string_view bytes, PrintableFn printable);

// The same escapes without the surrounding quotes, appended to `out`; with
// `quoteMarks` false, '"' and '\' stand as themselves.
void appendEscaped(std::string& out, std::string_view bytes, PrintableFn printable, bool quoteMarks);

}  // namespace tallix::text
