// Where the check is in its input: the line, column, byte offset and index
// of every code point, kept exactly, and the window of the current line
// that line cuts and words read back from. Inline: every path moves it on
// for every code point.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/code_point.hpp"
#include "scan/legacy_lengths.hpp"

namespace tallix::check {

struct Position {
    std::uint64_t line = 1;    // 1-based
    std::uint64_t column = 1;  // 1-based, in code points
    std::uint64_t byte = 0;    // 0-based, from the very start of the input
    std::uint64_t index = 0;   // 0-based code point offset of the decoded text
};

// Bytes of a code point beyond the first in UTF-8, by its leading zero
// bits: without branches, as mixed scripts alternate two- and three-byte
// sequences.
inline constexpr std::array<std::uint8_t, 33> kUtf8Extra = [] {
    std::array<std::uint8_t, 33> t{};
    for (int zeros = 0; zeros <= 32; ++zeros) {
        const int width = 32 - zeros;
        t[static_cast<std::size_t>(zeros)] = width > 16 ? 3 : width > 11 ? 2 : width > 7 ? 1 : 0;
    }
    return t;
}();
inline unsigned utf8Extra(CodePoint c) { return kUtf8Extra[std::countl_zero(static_cast<std::uint32_t>(c))]; }

struct Cursor {
    // Code points of the line kept for contexts.
    static constexpr std::uint64_t kRing = 256;

    // Starts an input of `unitBytes`-byte code units (1, 2 or 4; 0 for one
    // byte per code point, a single-byte legacy encoding) whose first code
    // point is at byte `start`; a multibyte legacy encoding gives the bytes
    // of each code point in `legacy`.
    void begin(unsigned unitBytes, std::uint64_t from, scan::LegacyLengths* legacy = nullptr) {
        // One byte per code point counts as UTF-32 does, four bytes less.
        unitShift = legacy != nullptr ? 3 : unitBytes == 4 || unitBytes == 0 ? 2 : unitBytes == 2 ? 1 : 0;
        asciiUnit = unitBytes == 0 || legacy != nullptr ? 1 : 1u << unitShift;
        lengths = legacy;
        line = 1;
        index = 0;
        lineStart = 0;
        start = from;
        extra = 0;
        nuls = {};
        firstNul = {};
        sync();
    }

    // The position of the next code point.
    Position where() const { return {line, index - lineStart + 1, start + index * asciiUnit + extra, index}; }

    // Bytes of c beyond one code unit.
    unsigned extraBytes(CodePoint c) const {
        if (unitShift == 0) return utf8Extra(c);
        if (unitShift == 1) return c < 0x10000 ? 0 : 2;
        if (unitShift == 3) return lengths->extra(c);
        return 0;
    }
    // Brings column and byte up to date with index.
    void sync() {
        column = index - lineStart;
        byte = start + index * asciiUnit + extra;
    }
    // The code point at `col` of the current line (from the window).
    CodePoint at(std::uint64_t col) const { return static_cast<CodePoint>(ring[(lineStart + col - 1) % kRing]); }
    // Moves on over one code point whose byte offset asks for nothing more.
    void put(CodePoint c) {
        ring[index % kRing] = static_cast<char32_t>(c);
        ++index;
    }

    // Moves on over p[i..j), which ask for nothing more (printable ASCII
    // with nothing pending, or what a plain run took): only the last kRing
    // of them can still be shown in a line cut.
    template <class Unit>
    void moveOver(const Unit* p, std::size_t i, std::size_t j) {
        const std::size_t from = j - i > kRing ? j - kRing : i;
        if constexpr (sizeof(Unit) == sizeof(char32_t)) {
            // Copied in at most two pieces, where the window wraps.
            for (std::size_t k = from; k < j;) {
                const std::size_t to = (index + (k - i)) % kRing;
                const std::size_t m = std::min<std::size_t>(j - k, kRing - to);
                std::memcpy(&ring[to], p + k, m * sizeof(char32_t));
                k += m;
            }
        } else {
            for (std::size_t k = from; k < j; ++k) ring[(index + (k - i)) % kRing] = static_cast<char32_t>(p[k]);
        }
        index += j - i;
    }

    unsigned asciiUnit = 1;
    unsigned unitShift = 0;                  // 0 UTF-8, 1 UTF-16, 2 UTF-32 or one byte each, 3 legacy multibyte
    scan::LegacyLengths* lengths = nullptr;  // with unitShift 3
    // The index of the next code point is kept for every code point; its
    // byte offset is start + index * unit + extra, its column
    // index - lineStart + 1. column and byte are brought up to date (sync)
    // where the general path needs them.
    std::uint64_t line = 1;
    std::uint64_t index = 0;
    std::uint64_t lineStart = 0;  // index of the line's first code point
    std::uint64_t start = 0;
    std::uint64_t extra = 0;
    std::uint64_t column = 0;  // of the last code point of the line
    std::uint64_t byte = 0;    // of the next code point
    // The last kRing code points, by index. char32_t, a type of its own,
    // tells the compiler that writing them changes no counter or flag.
    std::array<char32_t, kRing> ring{};
    // The U+0000 of the input by their index modulo 4 (what
    // scan::looksWider reads).
    std::array<std::uint64_t, 4> nuls{};
    // Where the first of them is (meaningful once nuls holds one).
    Position firstNul;
};

}  // namespace tallix::check
