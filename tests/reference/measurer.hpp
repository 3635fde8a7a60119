// A reference for --measure over one whole input held in memory: every
// boundary of UAX #29 decided on its own by looking back and ahead in the
// text, lines and widths by the documented rule, and each normalization
// form by normalizing the whole text and comparing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "reference/normalize.hpp"
#include "reference/ucd.hpp"

namespace tallix::reference {

struct RefForm {
    bool yes = true;
    bool unknown = false;    // a stretch too long to hold came first
    std::uint64_t line = 0;  // of the first code point that differs, when not
    std::uint64_t column = 0;
};

struct RefMeasures {
    std::uint64_t bytes = 0;
    std::uint64_t codePoints = 0;
    std::uint64_t graphemes = 0;
    std::uint64_t words = 0;
    std::uint64_t lines = 0;
    std::uint64_t widestLine = 0;
    std::uint64_t width = 0;
    std::array<RefForm, 4> forms;  // NFC, NFD, NFKC, NFKD
};

namespace detail {

namespace seg = ucd::segment::tables;

inline unsigned gcb(Cp c) { return kind(c).gcb; }
inline unsigned incb(Cp c) { return kind(c).incb; }
inline unsigned wb(Cp c) { return kind(c).wb; }

// Whether an extended grapheme cluster boundary falls between t[i - 1] and
// t[i] (0 < i < size).
inline bool graphemeBreak(const std::vector<Cp>& t, std::size_t i) {
    const unsigned a = gcb(t[i - 1]);
    const unsigned b = gcb(t[i]);
    if (a == seg::kGcbCR && b == seg::kGcbLF) return false;  // GB3
    for (const unsigned x : {a, b}) {
        if (x == seg::kGcbCR || x == seg::kGcbLF || x == seg::kGcbControl) return true;  // GB4, GB5
    }
    if (a == seg::kGcbL && (b == seg::kGcbL || b == seg::kGcbV || b == seg::kGcbLV || b == seg::kGcbLVT)) return false;
    if ((a == seg::kGcbLV || a == seg::kGcbV) && (b == seg::kGcbV || b == seg::kGcbT)) return false;  // GB7
    if ((a == seg::kGcbLVT || a == seg::kGcbT) && b == seg::kGcbT) return false;                      // GB8
    if (b == seg::kGcbExtend || b == seg::kGcbZWJ || b == seg::kGcbSpacingMark) return false;         // GB9, GB9a
    if (a == seg::kGcbPrepend) return false;                                                          // GB9b
    if (incb(t[i]) == seg::kIncbConsonant) {
        // GB9c: Consonant [Extend Linker]* Linker [Extend Linker]* x Consonant
        std::size_t k = i;
        bool linker = false;
        while (k > 0 && (incb(t[k - 1]) == seg::kIncbExtend || incb(t[k - 1]) == seg::kIncbLinker)) {
            linker = linker || incb(t[k - 1]) == seg::kIncbLinker;
            --k;
        }
        if (linker && k > 0 && incb(t[k - 1]) == seg::kIncbConsonant) return false;
    }
    if (a == seg::kGcbZWJ && extendedPictographic(t[i])) {
        // GB11: ExtPict Extend* ZWJ x ExtPict
        std::size_t k = i - 1;
        while (k > 0 && gcb(t[k - 1]) == seg::kGcbExtend) --k;
        if (k > 0 && extendedPictographic(t[k - 1])) return false;
    }
    if (a == seg::kGcbRI && b == seg::kGcbRI) {
        // GB12, GB13: pairs of regional indicators.
        std::size_t run = 0;
        for (std::size_t k = i; k > 0 && gcb(t[k - 1]) == seg::kGcbRI; --k) ++run;
        return run % 2 == 0;
    }
    return true;  // GB999
}

inline bool ahLetter(unsigned w) { return w == seg::kWbALetter || w == seg::kWbHebrewLetter; }
inline bool midNumLetQ(unsigned w) { return w == seg::kWbMidNumLet || w == seg::kWbSingleQuote; }
inline bool ignorable(unsigned w) { return w == seg::kWbExtend || w == seg::kWbFormat || w == seg::kWbZWJ; }
inline bool newline(unsigned w) { return w == seg::kWbCR || w == seg::kWbLF || w == seg::kWbNewline; }

// Whether a default word boundary falls between t[i - 1] and t[i].
inline bool wordBreak(const std::vector<Cp>& t, std::size_t i) {
    const std::size_t n = t.size();
    const unsigned a0 = wb(t[i - 1]);
    const unsigned b = wb(t[i]);
    if (a0 == seg::kWbCR && b == seg::kWbLF) return false;                // WB3
    if (newline(a0) || newline(b)) return true;                           // WB3a, WB3b
    if (a0 == seg::kWbZWJ && extendedPictographic(t[i])) return false;    // WB3c
    if (a0 == seg::kWbWSegSpace && b == seg::kWbWSegSpace) return false;  // WB3d
    if (ignorable(b)) return false;                                       // WB4
    // WB4: Extend, Format and ZWJ belong to the character before them,
    // except at the start and after a line end, where the first of them
    // stands for itself.
    const auto anchor = [&](std::size_t j) {
        while (ignorable(wb(t[j]))) {
            if (j == 0 || newline(wb(t[j - 1]))) return j;
            --j;
        }
        return j;
    };
    const std::size_t at = anchor(i - 1);
    const unsigned a = wb(t[at]);
    const bool a2Known = at > 0;
    const unsigned a2 = a2Known ? wb(t[anchor(at - 1)]) : 0xFF;
    // The character after t[i], ignorables skipped.
    std::size_t k = i + 1;
    while (k < n && ignorable(wb(t[k]))) ++k;
    const unsigned c = k < n ? wb(t[k]) : 0xFF;

    if (ahLetter(a) && ahLetter(b)) return false;                                                           // WB5
    if (ahLetter(a) && (b == seg::kWbMidLetter || midNumLetQ(b)) && ahLetter(c)) return false;              // WB6
    if (a2Known && ahLetter(a2) && (a == seg::kWbMidLetter || midNumLetQ(a)) && ahLetter(b)) return false;  // WB7
    if (a == seg::kWbHebrewLetter && b == seg::kWbSingleQuote) return false;                                // WB7a
    if (a == seg::kWbHebrewLetter && b == seg::kWbDoubleQuote && c == seg::kWbHebrewLetter) return false;   // WB7b
    if (a2Known && a2 == seg::kWbHebrewLetter && a == seg::kWbDoubleQuote && b == seg::kWbHebrewLetter) {
        return false;  // WB7c
    }
    if (a == seg::kWbNumeric && b == seg::kWbNumeric) return false;  // WB8
    if (ahLetter(a) && b == seg::kWbNumeric) return false;           // WB9
    if (a == seg::kWbNumeric && ahLetter(b)) return false;           // WB10
    if (a2Known && a2 == seg::kWbNumeric && (a == seg::kWbMidNum || midNumLetQ(a)) && b == seg::kWbNumeric) {
        return false;  // WB11
    }
    if (a == seg::kWbNumeric && (b == seg::kWbMidNum || midNumLetQ(b)) && c == seg::kWbNumeric) return false;  // WB12
    if (a == seg::kWbKatakana && b == seg::kWbKatakana) return false;                                          // WB13
    if ((ahLetter(a) || a == seg::kWbNumeric || a == seg::kWbKatakana || a == seg::kWbExtendNumLet) &&
        b == seg::kWbExtendNumLet) {
        return false;  // WB13a
    }
    if (a == seg::kWbExtendNumLet && (ahLetter(b) || b == seg::kWbNumeric || b == seg::kWbKatakana)) return false;
    if (a == seg::kWbRI && b == seg::kWbRI) {
        // WB15, WB16: pairs of regional indicators, ignorables skipped.
        std::size_t run = 0;
        for (std::size_t j = i; j > 0;) {
            --j;
            const unsigned w = wb(t[j]);
            if (ignorable(w)) continue;
            if (w != seg::kWbRI) break;
            ++run;
        }
        return run % 2 == 0;
    }
    return true;  // WB999
}

inline bool letterOrNumber(Cp c) {
    const char g = category(c)[0];
    return g == 'L' || g == 'N';
}

// Columns of the cluster t[from, to) standing on its own; with
// `ambiguousWide`, an East Asian Ambiguous first character that takes a
// column of its own takes two.
inline std::uint64_t clusterWidth(const std::vector<Cp>& t, std::size_t from, std::size_t to, bool ambiguousWide) {
    bool visible = false;
    bool emoji = false;
    std::size_t regional = 0;
    for (std::size_t k = from; k < to; ++k) {
        const Cp c = t[k];
        const std::string_view g = category(c);
        // A character with U+FE0F (emoji presentation) or U+20E3 (a keycap).
        if ((c == 0xFE0F || c == 0x20E3) && visible) emoji = true;
        if (!(g == "Cc" || g[0] == 'M' || hasProperty("Default_Ignorable_Code_Point", c))) visible = true;
        if (gcb(c) == seg::kGcbRI && ++regional == 2) emoji = true;                                  // a flag
        if (k > from && c != 0x200D && t[k - 1] == 0x200D && extendedPictographic(c)) emoji = true;  // ZWJ sequence
    }
    if (!visible) return 0;
    const std::string_view w = eastAsianWidth(t[from]);
    const std::string_view g = category(t[from]);
    const bool firstShows = !(g == "Cc" || g[0] == 'M' || hasProperty("Default_Ignorable_Code_Point", t[from]));
    return (w == "W" || w == "F" || emoji || (ambiguousWide && w == "A" && firstShows)) ? 2 : 1;
}

}  // namespace detail

inline RefMeasures referenceMeasure(const std::vector<Cp>& t, std::uint64_t bytes, bool ambiguousWide = false) {
    using namespace detail;
    RefMeasures r;
    const std::size_t n = t.size();
    r.bytes = bytes;
    r.codePoints = n;

    // Lines and columns of every code point.
    std::vector<std::uint64_t> lineOf(n), columnOf(n);
    {
        std::uint64_t line = 1;
        std::uint64_t column = 1;
        for (std::size_t i = 0; i < n; ++i) {
            lineOf[i] = line;
            columnOf[i] = column++;
            const bool crlf = t[i] == '\r' && i + 1 < n && t[i + 1] == '\n';
            if ((t[i] == '\n' || t[i] == '\r') && !crlf) {
                ++r.lines;
                ++line;
                column = 1;
            }
        }
        if (n > 0 && t[n - 1] != '\n' && t[n - 1] != '\r') ++r.lines;
    }

    // Clusters, and the widths of the lines they make.
    std::uint64_t lineWidth = 0;
    for (std::size_t from = 0; from < n;) {
        std::size_t to = from + 1;
        while (to < n && !graphemeBreak(t, to)) ++to;
        ++r.graphemes;
        if (t[from] == '\n' || t[from] == '\r') {
            r.widestLine = std::max(r.widestLine, lineWidth);
            r.width += lineWidth;
            lineWidth = 0;
        } else if (t[from] == '\t') {
            lineWidth = (lineWidth / 8 + 1) * 8;
        } else {
            lineWidth += clusterWidth(t, from, to, ambiguousWide);
        }
        from = to;
    }
    r.widestLine = std::max(r.widestLine, lineWidth);
    r.width += lineWidth;

    // Words: segments with a letter or a number.
    for (std::size_t from = 0; from < n;) {
        std::size_t to = from + 1;
        while (to < n && !wordBreak(t, to)) ++to;
        bool wordy = false;
        for (std::size_t k = from; k < to; ++k) wordy = wordy || letterOrNumber(t[k]);
        r.words += wordy ? 1 : 0;
        from = to;
    }

    // Each form: the first code point that differs from the normalized text.
    for (int f = 0; f < 4; ++f) {
        const std::vector<Cp> m = normalize(t, static_cast<Form>(f));
        std::size_t k = 0;
        while (k < n && k < m.size() && t[k] == m[k]) ++k;
        const std::size_t cut = firstLongStretch(t, static_cast<Form>(f));
        if (cut < n && cut <= k) {
            r.forms[static_cast<std::size_t>(f)] = {false, true, lineOf[cut], columnOf[cut]};
        } else if (k < n || m.size() != n) {
            r.forms[static_cast<std::size_t>(f)] = {false, false, lineOf[std::min(k, n - 1)],
                                                    columnOf[std::min(k, n - 1)]};
        }
    }
    return r;
}

}  // namespace tallix::reference
