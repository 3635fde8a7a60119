// The bulk stages of the UTF-16 and UTF-32 decoders: runs of well-formed
// code units validated and widened several at a time into an array of code
// points. They stop before the first unit the one-code-point path must look
// at: an error, a truncated end, or a high surrogate whose low one is not in
// view. That path then reports errors at their exact offsets.
#pragma once

#include <cstddef>
#include <span>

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

// The implementations this machine can run, fastest first, the portable one
// last; decodeBulk16 and decodeBulk32 use the first. Tests run them all.
struct WideKernel {
    const char* name;
    WideDecode decode;
};
// One kernel for either byte order, from the two that know theirs.
template <WideBulk (*Little)(const unsigned char*, std::size_t, CodePoint*),
          WideBulk (*BigOrder)(const unsigned char*, std::size_t, CodePoint*)>
WideBulk eitherOrder(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out) {
    return bigEndian ? BigOrder(p, n, out) : Little(p, n, out);
}

// The kernels of one width and the dispatch to the fastest: `Simd` (null
// where the build has none) first, `Portable` last. The choice is made at
// compile time, so decoding calls its kernel directly.
template <WideDecode Simd, WideDecode Portable>
struct WideKernelSet {
    static constexpr WideKernel kAll[] = {{"sse2", Simd}, {"portable", Portable}};
    static std::span<const WideKernel> list() {
        return Simd != nullptr ? std::span<const WideKernel>(kAll) : std::span<const WideKernel>(kAll).last(1);
    }
    static WideBulk decode(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out) {
        if constexpr (Simd != nullptr) {
            return Simd(p, n, bigEndian, out);
        } else {
            return Portable(p, n, bigEndian, out);
        }
    }
};

std::span<const WideKernel> utf16Kernels();
std::span<const WideKernel> utf32Kernels();

WideBulk decodeBulk16(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out);
WideBulk decodeBulk32(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out);

}  // namespace tallix::scan::detail
