// Quoting of texts for messages and log values: the text between double
// quotes, with backslash escapes for everything that would not print as
// itself.
#pragma once

#include <string>
#include <string_view>

namespace tallix::text {

// "..." with \" and \\; \a \b \f \n \r \t \v for those controls; other
// characters that are not printable as \xHH (below U+0080), \uHHHH or
// \UHHHHHHHH; every byte that is not part of valid UTF-8 as \xHH. Hex digits
// are lower case. Printable characters (letters, marks, numbers,
// punctuation, symbols and the ASCII space) stand as they are.
std::string quote(std::string_view bytes);

}  // namespace tallix::text
