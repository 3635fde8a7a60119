// Code points, and the one way they and other numbers are written in
// hexadecimal ("U+00E9", "\u00e9", "CJK UNIFIED IDEOGRAPH-4E00").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallix {

// A code point as the tables and decoders see it: signed 32 bits, valid
// from 0 to 0x10FFFF. Lookups answer "not found" for anything else.
using CodePoint = std::int32_t;

inline constexpr CodePoint kMaxCodePoint = 0x10FFFF;

// True for 0..0x10FFFF. Taken as unsigned, every negative value lies above
// the limit, so one comparison rejects both sides.
constexpr bool inRange(CodePoint c) {
    return static_cast<std::uint32_t>(c) <= static_cast<std::uint32_t>(kMaxCodePoint);
}

enum class HexCase : std::uint8_t { Upper, Lower };

// The hexadecimal digit of the low four bits of v.
constexpr char hexDigit(std::uint32_t v, HexCase hexCase = HexCase::Upper) {
    return (hexCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef")[v & 0xF];
}

// Writes v in hexadecimal with at least `minDigits` digits (zeros in front,
// at most 8 digits in all) from `out` on, and answers the end: for buffers
// filled in place, where a std::string would cost an allocation.
constexpr char* writeHex(char* out, std::uint32_t v, int minDigits, HexCase hexCase = HexCase::Upper) {
    int digits = 1;
    while (digits < 8 && (v >> (4 * digits)) != 0) {
        ++digits;
    }
    if (digits < minDigits) {
        digits = minDigits < 8 ? minDigits : 8;
    }
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        *out++ = hexDigit(v >> shift, hexCase);
    }
    return out;
}

// Writes "U+0041", "U+1F600" (at least four upper-case digits, at most 10
// bytes in all) from `out` on, and answers the end.
constexpr char* writeCodePoint(char* out, CodePoint c) {
    *out++ = 'U';
    *out++ = '+';
    return writeHex(out, static_cast<std::uint32_t>(c), 4);
}

// Appends v in hexadecimal with at least `minDigits` digits (zeros in front).
inline void appendHex(std::string& out, std::uint32_t v, int minDigits, HexCase hexCase = HexCase::Upper) {
    char buf[8];
    out.append(buf, static_cast<std::size_t>(writeHex(buf, v, minDigits, hexCase) - buf));
}

// Appends every byte of `bytes` as two hexadecimal digits ("c3a9").
inline void appendHexBytes(std::string& out, std::string_view bytes, HexCase hexCase = HexCase::Lower) {
    for (const char b : bytes) {
        appendHex(out, static_cast<unsigned char>(b), 2, hexCase);
    }
}

// "U+0041", "U+1F600": at least four upper-case digits.
inline std::string formatCodePoint(CodePoint c) {
    char buf[10];
    return std::string(buf, static_cast<std::size_t>(writeCodePoint(buf, c) - buf));
}

}  // namespace tallix
