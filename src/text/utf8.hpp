// UTF-8 encoding and strict one-code-point decoding.
//
// decodeUtf8 accepts exactly the well-formed sequences of the Unicode
// Standard (table 3-7): no overlong forms, no encoded surrogates, nothing
// above U+10FFFF, no stray continuation bytes. The input decoder and the
// quoting of texts share it, so both agree on what is valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/code_point.hpp"

namespace tallix::text {

// Appends the UTF-8 form of `c`, which must be a scalar value (0..0x10FFFF,
// no surrogate).
inline void appendUtf8(std::string& out, CodePoint c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

// Writes the UTF-8 form of the scalar value `c` at out, which has room for
// four bytes; answers its length.
inline std::size_t putUtf8(CodePoint c, unsigned char* out) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
        out[0] = static_cast<unsigned char>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (u >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 4;
}

// How many of the eight bytes of w begin a character of UTF-8 (are not
// continuation bytes): summed by one multiplication, which every processor
// has.
inline unsigned utf8StartsIn(std::uint64_t w) {
    const std::uint64_t starts = ~(w & ~(w << 1)) & 0x8080808080808080u;
    return static_cast<unsigned>(((starts >> 7) * 0x0101010101010101u) >> 56);
}

// How many of the bytes p[0..n) begin a character of UTF-8.
inline std::size_t utf8Starts(const unsigned char* p, std::size_t n) {
    std::size_t count = 0, i = 0;
    for (; n - i >= 8; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        count += utf8StartsIn(w);
    }
    for (; i < n; ++i) count += (p[i] & 0xC0) != 0x80 ? 1u : 0u;
    return count;
}

// The outcome of decoding the code point at the front of some bytes.
struct Utf8Step {
    enum Kind : unsigned char {
        Valid,    // codePoint holds the value, length its byte count (1..4)
        Invalid,  // the bytes at the front are not well-formed UTF-8
        CutOff,   // a well-formed start, but the bytes end before the sequence does
    };
    Kind kind;
    int length;
    CodePoint codePoint;
};

// Decodes the code point at p[0], looking at no more than n bytes (n >= 1).
constexpr Utf8Step decodeUtf8(const unsigned char* p, std::size_t n) {
    const unsigned b0 = p[0];
    if (b0 < 0x80) return {Utf8Step::Valid, 1, static_cast<CodePoint>(b0)};

    // Sequence length and the range allowed for the second byte; the later
    // bytes are always 80..BF.
    int len = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) {
            lo = 0xA0;  // shorter forms are overlong
        } else if (b0 == 0xED) {
            hi = 0x9F;  // ED A0..BF would be a surrogate
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) {
            lo = 0x90;  // shorter forms are overlong
        } else if (b0 == 0xF4) {
            hi = 0x8F;  // F4 90.. is above U+10FFFF
        }
    } else {
        return {Utf8Step::Invalid, 0, 0};  // 80..C1, F5..FF
    }

    std::uint32_t cp = b0 & (0x7Fu >> len);
    for (int k = 1; k < len; ++k) {
        if (static_cast<std::size_t>(k) >= n) return {Utf8Step::CutOff, 0, 0};
        const unsigned b = p[k];
        const unsigned min = k == 1 ? lo : 0x80u, max = k == 1 ? hi : 0xBFu;
        if (b < min || b > max) return {Utf8Step::Invalid, 0, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {Utf8Step::Valid, len, static_cast<CodePoint>(cp)};
}

inline Utf8Step decodeUtf8(std::string_view s) {
    return decodeUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

}  // namespace tallix::text
