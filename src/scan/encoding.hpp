// The five encodings the decoders read, by their canonical labels, and the
// spellings accepted for them on the command line.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace tallix::scan {

// The only encoding labels that are ever answered and reported.
inline constexpr std::string_view kUTF8 = "UTF-8";
inline constexpr std::string_view kUTF16LE = "UTF-16LE";
inline constexpr std::string_view kUTF16BE = "UTF-16BE";
inline constexpr std::string_view kUTF32LE = "UTF-32LE";
inline constexpr std::string_view kUTF32BE = "UTF-32BE";

// All five, in the order they are listed to users.
inline constexpr std::array<std::string_view, 5> kEncodings{kUTF8, kUTF16LE, kUTF16BE, kUTF32LE, kUTF32BE};

// The canonical label of an encoding name as a user may spell it: white
// space around it, any letter case, and "-" or "_" anywhere are ignored
// ("utf_8", " Utf-16-LE "). An empty value means that no encoding was
// requested and answers "". Refuses the byte-order-less "UTF-16"/"UTF-32"
// as ambiguous, and every other name as unknown.
Result<std::string> NormalizeEncoding(std::string_view value);

}  // namespace tallix::scan
