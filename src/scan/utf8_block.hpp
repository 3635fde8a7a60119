// The scalar step every UTF-8 bulk kernel shares: the sequences that start in
// one 16-byte block, decoded one by one with the whole of each in view. The
// portable kernel runs on it alone; the vector kernels hand it the blocks
// their fast cases do not cover (four-byte sequences, damage).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/code_point.hpp"
#include "scan/utf8_bulk.hpp"

namespace tallix::scan::detail {

// Decodes the sequence at p, with at least four bytes in view: its length,
// or 0 when it is not well-formed (overlong, a surrogate, above U+10FFFF, a
// stray or missing continuation byte).
inline unsigned decodeInView(const unsigned char* p, CodePoint& c) {
    const std::uint32_t b0 = p[0];
    if (b0 < 0x80) {
        c = static_cast<CodePoint>(b0);
        return 1;
    }
    if (b0 < 0xC2 || b0 > 0xF4) return 0;
    const std::uint32_t b1 = p[1];
    if ((b1 & 0xC0) != 0x80) return 0;
    if (b0 < 0xE0) {
        c = static_cast<CodePoint>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
        return 2;
    }
    const std::uint32_t b2 = p[2];
    if ((b2 & 0xC0) != 0x80) return 0;
    if (b0 < 0xF0) {
        const std::uint32_t v = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
        if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
        c = static_cast<CodePoint>(v);
        return 3;
    }
    const std::uint32_t b3 = p[3];
    if ((b3 & 0xC0) != 0x80) return 0;
    const std::uint32_t v = ((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
    if (v < 0x10000 || v > 0x10FFFF) return 0;
    c = static_cast<CodePoint>(v);
    return 4;
}

// Decodes every sequence starting in the block at p (kBulkView bytes in
// view, p at the start of a sequence) into out: false when one of them is
// ill-formed. On success `bytes` (16 up to 19) and `count` say what was taken.
inline bool decodeBlockScalar(const unsigned char* p, CodePoint* out, std::size_t& bytes, std::size_t& count) {
    std::size_t i = 0, k = 0;
    while (i < kBulkBlock) {
        const unsigned len = decodeInView(p + i, out[k]);
        if (len == 0) return false;
        ++k;
        i += len;
    }
    bytes = i;
    count = k;
    return true;
}

}  // namespace tallix::scan::detail
