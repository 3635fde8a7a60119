// The bulk stages of the UTF-16 and UTF-32 decoders: runs of well-formed
// code units validated and widened several at a time into an array of code
// points. They stop before the first unit the one-code-point path must look
// at: an error, a truncated end, or a high surrogate whose low one is not in
// view. That path then reports errors at their exact offsets.
#pragma once

#include <cstddef>

#include "base/code_point.hpp"

namespace tallix::scan::detail {

struct WideBulk {
    std::size_t bytes;  // taken from the front of the input, whole sequences
    std::size_t count;  // code points written
};

// Decodes the longest run of whole well-formed sequences at the front of
// p[0..n) in the given byte order. `out` has room for n / 2 (UTF-16) or
// n / 4 (UTF-32) code points.
using WideDecode = WideBulk (*)(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out);

// One kernel for either byte order, from the two that know theirs.
template <WideBulk (*Little)(const unsigned char*, std::size_t, CodePoint*),
          WideBulk (*BigOrder)(const unsigned char*, std::size_t, CodePoint*)>
WideBulk eitherOrder(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out) {
    return bigEndian ? BigOrder(p, n, out) : Little(p, n, out);
}

// The kernels are the families "utf16-bulk" and "utf32-bulk" of the CPU
// registry: portable and SSE2.
WideBulk decodeBulk16(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out);
WideBulk decodeBulk32(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out);

}  // namespace tallix::scan::detail
