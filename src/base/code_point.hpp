// Code points, and the one way they and other numbers are written in
// hexadecimal ("U+00E9", "\u00e9", "CJK UNIFIED IDEOGRAPH-4E00").
#pragma once

#include <cstdint>
#include <string>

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

// Appends v in hexadecimal with at least `minDigits` digits (zeros in front).
inline void appendHex(std::string& out, std::uint32_t v, int minDigits, HexCase hexCase = HexCase::Upper) {
    int digits = 1;
    while (digits < 8 && (v >> (4 * digits)) != 0) {
        ++digits;
    }
    if (digits < minDigits) {
        digits = minDigits;
    }
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out.push_back(hexDigit(v >> shift, hexCase));
    }
}

// "U+0041", "U+1F600": at least four upper-case digits.
inline std::string formatCodePoint(CodePoint c) {
    std::string out = "U+";
    appendHex(out, static_cast<std::uint32_t>(c), 4);
    return out;
}

}  // namespace tallix
