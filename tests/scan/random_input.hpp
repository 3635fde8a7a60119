// Random test inputs for the decoders: mostly well-formed text with some
// damage.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "text/utf8.hpp"

namespace tallix::scan::testing {

inline void putUnit(std::string& out, std::uint32_t v, int size, bool big) {
    for (int k = 0; k < size; ++k) {
        const int shift = 8 * (big ? size - 1 - k : k);
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

// Mostly well-formed text in `label`, with some damage: stray bytes, lone
// surrogates, out-of-range values, a cut-off end. Without `supplementary`,
// no code point above U+FFFF.
inline std::string randomInput(std::mt19937& rng, std::string_view label, bool supplementary = true) {
    auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
        return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
    };
    std::string out;
    const std::uint32_t count = pick(0, 120);
    const bool damaged = pick(0, 3) != 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t c;
        switch (pick(0, 9)) {
        case 0: c = pick(0x80, 0x7FF); break;
        case 1: c = pick(0x800, 0xFFFF); break;
        case 2: c = supplementary ? pick(0x10000, 0x10FFFF) : pick(0x800, 0xFFFF); break;
        case 3: c = pick(0xD7F0, 0xE010); break;
        default: c = pick(0, 0x7F); break;
        }
        if (damaged && pick(0, 60) == 0) {
            // Raw bytes, or a code unit that may be out of range.
            for (std::uint32_t k = pick(1, 3); k > 0; --k) out.push_back(static_cast<char>(pick(0, 255)));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (label == "UTF-8") continue;
            if (!damaged) continue;
        }
        if (label == "UTF-8")
            text::appendUtf8(out, static_cast<CodePoint>(c));
        else if (label.starts_with("UTF-32"))
            putUnit(out, c, 4, label == "UTF-32BE");
        else if (c < 0x10000)
            putUnit(out, c, 2, label == "UTF-16BE");
        else {
            putUnit(out, 0xD800 + ((c - 0x10000) >> 10), 2, label == "UTF-16BE");
            putUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), 2, label == "UTF-16BE");
        }
    }
    if (damaged && !out.empty() && pick(0, 2) == 0) out.resize(pick(0, static_cast<std::uint32_t>(out.size())));
    return out;
}

}  // namespace tallix::scan::testing
