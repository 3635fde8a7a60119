// The records of --segments written one segment at a time from the
// documented rules: the boundaries and widths of the reference measurer,
// each segment's place counted from the start, its text escaped as JSON
// strings are. Shares no code with src/report/segments.*.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reference/measurer.hpp"

namespace tallix::reference {

enum class SegmentsOf : std::uint8_t { Graphemes, Words, Lines };

namespace detail {

// The text of a JSON string: the two escapes that must be, the short ones
// for controls that have them, \u00xx for the other controls, U+2028 and
// U+2029 escaped; everything else as UTF-8.
inline std::string jsonText(const std::vector<Cp>& t, std::size_t from, std::size_t to) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (std::size_t k = from; k < to; ++k) {
        const Cp c = t[k];
        switch (c) {
        case '"': s += "\\\""; continue;
        case '\\': s += "\\\\"; continue;
        case '\n': s += "\\n"; continue;
        case '\r': s += "\\r"; continue;
        case '\t': s += "\\t"; continue;
        case '\b': s += "\\b"; continue;
        case '\f': s += "\\f"; continue;
        case 0x2028: s += "\\u2028"; continue;
        case 0x2029: s += "\\u2029"; continue;
        default: break;
        }
        if (c < 0x20) {
            s += "\\u00";
            s += kHex[c / 16];
            s += kHex[c % 16];
        } else if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 + c / 64);
            s += static_cast<char>(0x80 + c % 64);
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 + c / 4096);
            s += static_cast<char>(0x80 + c / 64 % 64);
            s += static_cast<char>(0x80 + c % 64);
        } else {
            s += static_cast<char>(0xF0 + c / 262144);
            s += static_cast<char>(0x80 + c / 4096 % 64);
            s += static_cast<char>(0x80 + c / 64 % 64);
            s += static_cast<char>(0x80 + c % 64);
        }
    }
    return s;
}

inline bool takesNoColumn(Cp c) {
    const std::string_view g = category(c);
    return g == "Cc" || g[0] == 'M' || hasProperty("Default_Ignorable_Code_Point", c);
}

// What a word holds, first found first: a letter that joins others, a
// Katakana, a number; else a wide letter, else another.
inline std::string wordKind(const std::vector<Cp>& t, std::size_t from, std::size_t to) {
    bool letter = false, kana = false, number = false, wide = false;
    for (std::size_t k = from; k < to; ++k) {
        const Cp c = t[k];
        if (!letterOrNumber(c)) continue;
        const unsigned w = wb(c);
        letter = letter || w == seg::kWbALetter || w == seg::kWbHebrewLetter;
        kana = kana || w == seg::kWbKatakana;
        number = number || w == seg::kWbNumeric;
        const std::string_view eaw = eastAsianWidth(c);
        wide = wide || (w == seg::kWbOther && (eaw == "W" || eaw == "F") && !takesNoColumn(c));
    }
    return letter ? "letter" : kana ? "kana" : number ? "number" : wide ? "ideographic" : "other";
}

}  // namespace detail

// The records of text t of the input `name`, whose code units are
// `unitWidth` bytes and whose first code point is at byte `start`.
inline std::string referenceSegments(const std::vector<Cp>& t, SegmentsOf unit, const std::string& name,
                                     unsigned unitWidth, std::uint64_t start, bool ambiguousWide = false) {
    using namespace detail;
    const std::size_t n = t.size();
    // The place of every code point, and of the end.
    std::vector<std::uint64_t> lineOf(n + 1), columnOf(n + 1), byteOf(n + 1);
    std::uint64_t line = 1, column = 1, byte = start;
    for (std::size_t i = 0; i < n; ++i) {
        lineOf[i] = line;
        columnOf[i] = column++;
        byteOf[i] = byte;
        const Cp c = t[i];
        byte += unitWidth == 1   ? (c < 0x80      ? 1
                                    : c < 0x800   ? 2
                                    : c < 0x10000 ? 3
                                                  : 4)
                : unitWidth == 2 ? (c < 0x10000 ? 2 : 4)
                                 : 4;
        const bool crlf = c == '\r' && i + 1 < n && t[i + 1] == '\n';
        if ((c == '\n' || c == '\r') && !crlf) {
            ++line;
            column = 1;
        }
    }
    const auto record = [&](std::size_t at, std::size_t from, std::size_t to, std::uint64_t width) {
        return "{\"file\":\"" + name + "\",\"line\":" + std::to_string(lineOf[at]) +
               ",\"column\":" + std::to_string(columnOf[at]) + ",\"byte\":" + std::to_string(byteOf[at]) +
               ",\"cp_offset\":" + std::to_string(at) + ",\"text\":\"" + jsonText(t, from, to) +
               "\",\"width\":" + std::to_string(width);
    };
    std::string out;
    if (unit == SegmentsOf::Words) {
        for (std::size_t from = 0; from < n;) {
            std::size_t to = from + 1;
            while (to < n && !wordBreak(t, to)) ++to;
            bool wordy = false;
            for (std::size_t k = from; k < to; ++k) wordy = wordy || letterOrNumber(t[k]);
            if (wordy) {
                // The columns of its clusters, the word standing alone.
                const std::vector<Cp> word(t.begin() + static_cast<std::ptrdiff_t>(from),
                                           t.begin() + static_cast<std::ptrdiff_t>(to));
                std::uint64_t width = 0;
                for (std::size_t a = 0; a < word.size();) {
                    std::size_t b = a + 1;
                    while (b < word.size() && !graphemeBreak(word, b)) ++b;
                    width += clusterWidth(word, a, b, ambiguousWide);
                    a = b;
                }
                out += record(from, from, to, width) + ",\"kind\":\"" + wordKind(t, from, to) + "\"}\n";
            }
            from = to;
        }
        return out;
    }
    // Clusters, the columns each moves its line on, and the lines.
    std::uint64_t lineWidth = 0;
    std::size_t lineFrom = 0;
    bool lineOpen = false;
    for (std::size_t from = 0; from < n;) {
        std::size_t to = from + 1;
        while (to < n && !graphemeBreak(t, to)) ++to;
        const bool ends = t[from] == '\n' || t[from] == '\r';
        std::uint64_t moved = 0;
        if (t[from] == '\t') {
            moved = (lineWidth / 8 + 1) * 8 - lineWidth;
        } else if (!ends) {
            moved = clusterWidth(t, from, to, ambiguousWide);
        }
        if (unit == SegmentsOf::Graphemes) out += record(from, from, to, moved) + "}\n";
        if (ends) {
            if (unit == SegmentsOf::Lines) out += record(lineFrom, lineFrom, from, lineWidth) + "}\n";
            lineWidth = 0;
            lineFrom = to;
            lineOpen = false;
        } else {
            lineWidth += moved;
            lineOpen = true;
        }
        from = to;
    }
    if (unit == SegmentsOf::Lines && lineOpen) out += record(lineFrom, lineFrom, n, lineWidth) + "}\n";
    return out;
}

}  // namespace tallix::reference
