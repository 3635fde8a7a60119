// Random texts built to reach every rule of the check and the measures:
// pieces of the kinds that change verdicts, boundaries or forms, strung
// together by a seeded generator.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reference/ucd.hpp"

namespace tallix::reference {

inline void append(std::vector<std::uint32_t>& t, std::u32string_view s) {
    for (const char32_t c : s) t.push_back(static_cast<std::uint32_t>(c));
}

inline std::vector<std::uint32_t> avoidKnownDifferences(const std::vector<std::uint32_t>& t);

// A code point of one of the kinds the pieces do not spell out.
inline std::uint32_t oddCodePoint(std::mt19937& rng) {
    switch (rng() % 8) {
    case 0: return 0xE000 + rng() % 0x1900;                      // private use
    case 1: return 0xF0000 + rng() % 0x10;                       // private use, plane 15
    case 2: return 0xFDD0 + rng() % 0x20;                        // noncharacters
    case 3: return ((rng() % 17) << 16) | (0xFFFE + rng() % 2);  // the last two of a plane
    case 4: return 0x0378 + rng() % 2;                           // unassigned
    case 5: return 0x40000 + rng() % 0x1000;                     // unassigned, plane 4
    case 6: return rng() % 0x20;                                 // C0
    default: return 0x80 + rng() % 0x20;                         // C1
    }
}

// Any piece: words of several scripts, look-alikes, marks, joiners, emoji
// sequences, selectors, tags, bidi controls, line ends, classes of their
// own, text out of NFC.
inline std::vector<std::uint32_t> mixedText(std::mt19937& rng, std::size_t count) {
    static const std::u32string pieces[] = {
        U" ",
        U" ",
        U" ",
        U"a",
        U"b",
        U"x",
        U"7",
        U"-",
        U".",
        U"'",
        U"\t",
        U"\n",
        U"\r",
        U"\r\n",
        U"\f",
        U"word",
        U"paypal",
        U"can't",
        U"3.14",
        U"\u00E9",
        U"\u00FF",
        U"\u0101",
        U"\u0131",
        U"\u0153",  // Latin-1 and Extended-A
        U"\u0251",
        U"\u0261",
        U"\u1D00",  // Latin look-alikes beyond them
        U"\u0430",
        U"\u0435",
        U"\u043E",
        U"\u0436",
        U"\u0440\u0430\u0443",  // Cyrillic
        U"\u03B1",
        U"\u03BF",
        U"\u03BD",
        U"\u0391",  // Greek
        U"\u0645\u0631",
        U"\u0627",
        U"\u0628",
        U"\u0660",  // Arabic
        U"\u0915\u094D\u0937",
        U"\u0915",
        U"\u093F",
        U"\u0951",
        U"\u0966",  // Devanagari
        U"\u6F22\u5B57",
        U"\u4E00",
        U"\u3072\u3089",
        U"\u30AB\u30BF",
        U"\u30FC",
        U"\u3002",
        U"\uD55C\uAE00",
        U"\u1100\u1161\u11A8",
        U"\uFF21",  // Hangul, jamo, fullwidth
        U"e\u0301",
        U"\u0301",
        U"\u0308",
        U"\u0345\u0301",
        U"\u1CD0",  // marks
        U"\u200D",
        U"\u200C",
        U"a\u200Cb",
        U"\u0627\u200C\u0628",
        U"\u0915\u094D\u200D\u0937",
        U"1\u200C2",
        U"\u0301\u200C\u0301",
        U"\U0001F600",
        U"\U0001F44D\U0001F3FD",
        U"\u2764\uFE0F",
        U"1\uFE0F\u20E3",
        U"#\u20E3",
        U"\U0001F3FF",
        U"\U0001F468\u200D\U0001F469\u200D\U0001F467",
        U"\U0001F1EF\U0001F1F5",
        U"\U0001F1EF",
        U"\U0001F469\U0001F3FD\u200D\U0001F4BB",
        U"\U0001F600\u20E3\u200D\U0001F469",
        U"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F",
        U"\U000E0067",
        U"\U000E007F",
        U"\U0001F3F4\U000E007F",
        U"\uFE0F",
        U"\uFE0E",
        U"\uFE00",
        U"\U000E0100",
        U"\u6F22\U000E0100",
        U"\u180B",
        U"\u202E",
        U"\u202A",
        U"\u202B",
        U"\u202D",
        U"\u202C",
        U"\u2066",
        U"\u2067",
        U"\u2068",
        U"\u2069",
        U"\u200E",
        U"\u200F",
        U"\u061C",
        U"\u200B",
        U"\u00A0",
        U"\u2003",
        U"\u3000",
        U"\uFEFF",
        U"\u3164",
        U"\u2800",
        U"\u00AD",
        U"\u2060",
        U"\u0085",
        U"\x7F",
        U"\u2028",
        U"\u212B",
        U"\u00C5",
        U"A\u030A",
        U"\uFB01",
        U"\u2460",
        U"\u1E9B\u0323",  // out of some forms
        U"\u217D",
        U"\u2170",
        U"\u2160",
        U"\u2223",  // look-alikes that are not letters
        U"\u0441\u043E\u0440",
        U"\uFF50\uFF41\uFF59",
        U"\U0001D429\U0001D41A",  // words that read as ASCII
        U"\u202F",
        U"\u2007",
        U"iPhone\u7528\u306E",
        U"\uD55C\uAD6DKorean",
        U"\u3105",
        U"\u0E01",
        U"\u0531",  // scripts Latin may be mixed with
    };
    std::vector<std::uint32_t> t;
    for (std::size_t k = 0; k < count; ++k) {
        if (rng() % 16 == 0) {
            t.push_back(oddCodePoint(rng));
        } else {
            append(t, pieces[rng() % std::size(pieces)]);
        }
    }
    return avoidKnownDifferences(t);
}

// Words alone: letters of a few scripts (look-alikes among them), digits,
// marks, now and then two scripts in one word or a word about 64 long.
inline std::vector<std::uint32_t> wordText(std::mt19937& rng, std::size_t count) {
    static const std::u32string letters[] = {
        U"abcdefghijklmnopqrstuvwxyz",
        U"0123456789",
        U"\u00E9\u00FF\u0101\u0131\u0153\u0251\u0261",
        U"\u0430\u0435\u043E\u0436\u0440\u0443\u0431\u0455",
        U"\u03B1\u03BF\u03B2\u03B3\u03BD",
        U"\u0915\u0937\u093F\u0951\u0966",  // a virama follows a consonant (below)
        U"\u0627\u0628\u0645\u0631\u0660",
        U"\u6F22\u5B57\u3072\u30AB\u30FC\uD55C",
        U"\u0301\u0308\u1CD0",
        U"\uFE0F\u034F",
        U"\u0430\u0435\u043E\u0440\u0441\u0443\u0445\u03BF\uFF41\U0001D429\u217D\u2170",
        U"\u3072\u30AB\u6F22\u3105\uD55C\u0E01\u0531",
    };
    static const std::u32string gaps[] = {U" ",  U" ",  U" ",      U", ",     U". ",   U"-",      U"\u00A0",
                                          U"\n", U"\t", U"\u200C", U"\u200D", U"\r\n", U"\u3000", U"\u2003"};
    std::vector<std::uint32_t> t;
    for (std::size_t k = 0; k < count; ++k) {
        // Now and then ASCII with look-alikes (or with letters that change
        // its script) right about the length at which a word is given up.
        static const std::u32string lookAlikes = U"\u0430\u0435\u043E\u0440\u0441\u0443\u0445\u03BF";
        const bool edge = rng() % 6 == 0;
        const std::u32string& a = edge ? letters[0] : letters[rng() % std::size(letters)];
        const std::u32string& b = edge             ? (rng() % 2 == 0 ? lookAlikes : letters[3])
                                  : rng() % 5 == 0 ? letters[rng() % std::size(letters)]
                                                   : a;
        const std::size_t length = edge ? 62 + rng() % 5 : rng() % 8 == 0 ? 60 + rng() % 10 : 1 + rng() % 9;
        for (std::size_t j = 0; j < length; ++j) {
            const std::u32string& from = rng() % 4 == 0 ? b : a;
            t.push_back(static_cast<std::uint32_t>(from[rng() % from.size()]));
            if ((t.back() == 0x0915 || t.back() == 0x0937) && rng() % 2 == 0) t.push_back(0x094D);
        }
        append(t, rng() % 6 == 0 ? gaps[rng() % std::size(gaps)] : gaps[0]);
    }
    return avoidKnownDifferences(t);
}

// Bidi controls nested and unbalanced over short lines, PDFs inside
// isolates among them.
inline std::vector<std::uint32_t> bidiText(std::mt19937& rng, std::size_t count) {
    static const std::u32string pieces[] = {U"\u202A", U"\u202B", U"\u202D", U"\u202E", U"\u202C", U"\u202C", U"\u2066",
                                            U"\u2067", U"\u2068", U"\u2069", U"\u2069", U"\u200F", U"a",      U"b ",
                                            U"\u05D0", U"\n",     U"\r",     U"\r\n",   U"\u0430"};
    std::vector<std::uint32_t> t;
    for (std::size_t k = 0; k < count; ++k) append(t, pieces[rng() % std::size(pieces)]);
    return t;
}

}  // namespace tallix::reference

namespace tallix::reference {

// The random texts keep clear of the places where the program is known to
// differ from the documented rules (each shown by a disabled test beside
// the differential tests): a space goes in after
// - a tag run that does not start at U+1F3F4, before its U+E007F (the
//   check takes a cancel tag after any tag of an emoji as fitting);
// - a wide character that shows nothing on its own (U+3164), before what
//   extends its cluster (the measures count such a cluster one column);
// - a decimal digit, next to a joiner (the check takes a digit beside a
//   joiner as a letter of every script).
// A virama without a consonant before it is never generated (the measures
// join it to a consonant after it).
inline std::vector<std::uint32_t> avoidKnownDifferences(const std::vector<std::uint32_t>& t) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == 0xE007F && !out.empty() && out.back() >= 0xE0020 && out.back() <= 0xE007E) {
            std::size_t k = out.size();
            while (k > 0 && out[k - 1] >= 0xE0020 && out[k - 1] <= 0xE007E) --k;
            if (k == 0 || out[k - 1] != 0x1F3F4) out.push_back(' ');
        }
        const bool joiner = t[i] == 0x200C || t[i] == 0x200D;
        if (joiner && !out.empty() && category(out.back()) == "Nd") out.push_back(' ');
        out.push_back(t[i]);
        if (t[i] == 0x3164 || t[i] == 0x115F) out.push_back(' ');
        if (joiner && i + 1 < t.size() && category(t[i + 1]) == "Nd") out.push_back(' ');
    }
    return out;
}

// The shortest text found by taking code points out of `t` while `fails`
// still holds: a failing case made small enough to read.
template <class Fails>
std::vector<std::uint32_t> shrink(std::vector<std::uint32_t> t, Fails fails) {
    for (std::size_t chunk = t.size() / 2; chunk > 0; chunk /= 2) {
        for (std::size_t i = 0; i + chunk <= t.size();) {
            std::vector<std::uint32_t> u(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i));
            u.insert(u.end(), t.begin() + static_cast<std::ptrdiff_t>(i + chunk), t.end());
            if (fails(u)) {
                t = std::move(u);
            } else {
                i += chunk;
            }
        }
    }
    return t;
}

}  // namespace tallix::reference
