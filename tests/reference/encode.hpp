// A plain encoder: each code point as the bytes of UTF-8, UTF-16 or UTF-32,
// one code unit at a time, written from the encodings' definitions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallix::reference {

// Turns a list of code points into the bytes of one encoding, gathered in a single string with no
// byte order mark added. UTF-8 bytes are worked out in place, while the 16-bit and 32-bit forms
// hand whole units to appendUnit, which alone settles byte order. Values are not validated, so
// callers keep them within U+10FFFF.
enum class Utf : std::uint8_t { Eight, SixteenLe, SixteenBe, ThirtyTwoLe, ThirtyTwoBe };

inline void appendUnit(std::string& out, std::uint32_t unit, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) {
        // Counts from the low byte; big-endian starts at the top, so 0xD83D gives D8, then 3D.
        const int byte = bigEndian ? bytes - 1 - i : i;
        out.push_back(static_cast<char>((unit >> (8 * byte)) & 0xFF));
    }
}

inline std::string encode(const std::vector<std::uint32_t>& text, Utf utf) {
    std::string out;
    for (const std::uint32_t c : text) {
        switch (utf) {
        case Utf::Eight:
            if (c <= 0x7F) {
                out.push_back(static_cast<char>(c));
            } else if (c <= 0x7FF) {
                // Dividing by 64 drops the six bits the next byte carries: U+00E9 gives C3 A9.
                out.push_back(static_cast<char>(0xC0 + c / 64));
                out.push_back(static_cast<char>(0x80 + c % 64));
            } else if (c <= 0xFFFF) {
                out.push_back(static_cast<char>(0xE0 + c / 4096));
                out.push_back(static_cast<char>(0x80 + c / 64 % 64));
                out.push_back(static_cast<char>(0x80 + c % 64));
            } else {
                out.push_back(static_cast<char>(0xF0 + c / 262144));
                out.push_back(static_cast<char>(0x80 + c / 4096 % 64));
                out.push_back(static_cast<char>(0x80 + c / 64 % 64));
                out.push_back(static_cast<char>(0x80 + c % 64));
            }
            break;
        case Utf::SixteenLe:
        case Utf::SixteenBe:
            if (c <= 0xFFFF) {
                appendUnit(out, c, 2, utf == Utf::SixteenBe);
            } else {
                // The offset's upper ten bits go first: U+1F600 leaves 0xF600, giving D83D, then
                // DE00.
                appendUnit(out, 0xD800 + (c - 0x10000) / 1024, 2, utf == Utf::SixteenBe);
                appendUnit(out, 0xDC00 + (c - 0x10000) % 1024, 2, utf == Utf::SixteenBe);
            }
            break;
        case Utf::ThirtyTwoLe:
        case Utf::ThirtyTwoBe: appendUnit(out, c, 4, utf == Utf::ThirtyTwoBe); break;
        }
    }
    return out;
}

}  // namespace tallix::reference
