// A reference for --check, written from the documented rules one code point
// at a time over a whole decoded text held in memory: lines first, then per
// line the class of each character, its bidi nesting, its words; slow and
// plain, so that a fault in a rule the checker's paths share shows up as a
// difference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "reference/normalize.hpp"
#include "reference/ucd.hpp"

namespace tallix::reference {

// The classes in the order that decides a character in several of them.
enum Cls : unsigned {
    kBidi,
    kInvisible,
    kConfusable,
    kControl,
    kNonchar,
    kUnassigned,
    kPrivate,
    kBom,
    kNonascii,
    kNfc,
    kSpaces
};

inline constexpr const char* kClassLabels[] = {"bidi",    "invisible", "confusable", "control", "nonchar", "unassigned",
                                               "private", "bom",       "nonascii",   "nfc",     "spaces"};

// The scripts one word may mix.
enum class Level { Highly, Moderately, Single, Ascii };

struct RefFinding {
    Cp cp = 0;
    unsigned cls = 0;
    std::string reason;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::uint64_t byte = 0;
    std::uint64_t index = 0;
};

struct RefCheckConfig {
    unsigned classes = 0;                  // bit per Cls
    std::vector<std::pair<Cp, Cp>> allow;  // never reported
    unsigned unit = 1;                     // 1 UTF-8, 2 UTF-16, 4 UTF-32
    std::uint64_t start = 0;               // bytes of the byte-order mark
    Level level = Level::Highly;
};

namespace detail {

inline bool isBidiControl(Cp c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}
// A look-alike of one ASCII letter or digit.
inline bool readsAsAlnum(Cp c) {
    const std::string k = asciiSkeleton(c);
    return k.size() == 1 &&
           ((k[0] >= '0' && k[0] <= '9') || (k[0] >= 'A' && k[0] <= 'Z') || (k[0] >= 'a' && k[0] <= 'z'));
}
inline bool isWordChar(Cp c) {
    const std::string_view g = category(c);
    return g[0] == 'L' || g[0] == 'M' || g == "Nd" || readsAsAlnum(c);
}
inline bool isLetterOrMark(Cp c) {
    const char g = category(c)[0];
    return g == 'L' || g == 'M';
}
inline bool isInvisibleChar(Cp c) {
    // The spaces of ordinary typography are not taken as invisible.
    const bool typographic = c == 0xA0 || c == 0x202F || c == 0x2007 || c == 0x3000;
    return hasProperty("Default_Ignorable_Code_Point", c) || (category(c) == "Zs" && c != 0x20 && !typographic) ||
           c == 0x2800;
}
inline bool isVariationSelector(Cp c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x180B && c <= 0x180D) ||
           c == 0x180F;
}
inline bool isTag(Cp c) { return c >= 0xE0020 && c <= 0xE007F; }
inline bool isNonchar(Cp c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }
inline bool isEvery(const ScriptSet& s) {
    return s == scripts(0x0020);  // Common: every script
}

// The scripts that write with ZERO WIDTH JOINER and NON-JOINER between
// letters: the cursive ones and those of India and its neighbours.
inline const ScriptSet& joinerScripts() {
    static const ScriptSet kSet = [] {
        ScriptSet s{};
        for (const char* n :
             {"Arab", "Syrc", "Mand", "Mani", "Mong", "Nkoo", "Phag", "Phlp", "Rohg", "Sogd", "Ougr", "Chrs", "Adlm",
              "Deva", "Beng", "Guru", "Gujr", "Orya", "Taml", "Telu", "Knda", "Mlym", "Sinh", "Tibt", "Mymr", "Khmr",
              "Bali", "Java", "Sund", "Tirh", "Shrd", "Sidd", "Modi", "Takr", "Khoj", "Sind", "Gran", "Newa", "Dogr",
              "Gonm", "Gong", "Nand", "Kthi", "Brah", "Kawi", "Limb", "Lepc", "Cakm", "Mtei", "Tglg", "Bugi", "Mahj"}) {
            const ScriptSet b = scriptNamed(n);
            for (int i = 0; i < 4; ++i) s[i] |= b[i];
        }
        return s;
    }();
    return kSet;
}

inline std::uint64_t unitBytes(Cp c, unsigned unit) {
    if (unit == 4) return 4;
    if (unit == 2) return c >= 0x10000 ? 4 : 2;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

}  // namespace detail

inline std::vector<RefFinding> referenceCheck(const std::vector<Cp>& text, const RefCheckConfig& config) {
    using namespace detail;
    const auto wanted = [&](unsigned cls) { return (config.classes >> cls & 1u) != 0; };
    const auto allowed = [&](Cp c) {
        return std::any_of(config.allow.begin(), config.allow.end(),
                           [c](const auto& r) { return c >= r.first && c <= r.second; });
    };
    const std::size_t n = text.size();

    // Where each code point is, and the lines as [first, end) of their
    // characters (line ends left out).
    std::vector<RefFinding> at(n);
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    {
        std::uint64_t line = 1;
        std::uint64_t column = 1;
        std::uint64_t byte = config.start;
        std::size_t first = 0;
        for (std::size_t i = 0; i < n; ++i) {
            at[i] = {text[i], 0, {}, line, column, byte, i};
            byte += unitBytes(text[i], config.unit);
            ++column;
            if (text[i] == '\n' || text[i] == '\r') {
                lines.push_back({first, i});
                if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
                    ++i;
                    at[i] = {text[i], 0, {}, line, column, byte, i};
                    byte += unitBytes(text[i], config.unit);
                }
                ++line;
                column = 1;
                first = i + 1;
            }
        }
        if (first < n) lines.push_back({first, n});
    }

    // Per character: the classes it falls in, and the reason of the first.
    std::vector<unsigned> classes(n, 0);
    std::vector<std::string> reasons(n);
    std::vector<std::string> confusableReason(n);  // set when a word rule flags it
    for (const auto& [first, end] : lines) {
        std::vector<bool> emoji(end - first, false);
        for (std::size_t i = first; i < end; ++i) {
            const Cp c = text[i];
            const bool hasPrev = i > first;
            const Cp prev = hasPrev ? text[i - 1] : 0;
            const bool emojiBefore = hasPrev && emoji[i - 1 - first];
            emoji[i - first] =
                extendedPictographic(c) ||
                (emojiBefore && (c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) || isTag(c) || c == 0x20E3));
            unsigned mask = 0;
            std::string reason;
            if (c == 0x200C || c == 0x200D) {
                // Exempt inside an emoji ZWJ sequence, or between two letters
                // or marks of a script that writes with joiners.
                const bool hasNext = i + 1 < end;
                const Cp next = hasNext ? text[i + 1] : 0;
                bool fits = c == 0x200D && emojiBefore && hasNext && extendedPictographic(next);
                if (hasPrev && hasNext && isLetterOrMark(prev) && isLetterOrMark(next)) {
                    fits = fits || !none(both(both(scripts(prev), scripts(next)), joinerScripts()));
                }
                if (!fits) {
                    mask |= 1u << kInvisible;
                    reason = "not part of a valid sequence";
                }
            } else if (isInvisibleChar(c)) {
                bool fits = false;
                if (isVariationSelector(c)) {
                    const bool han = hasPrev && isWordChar(prev) && !isEvery(scripts(prev)) &&
                                     !none(both(scripts(prev), scriptNamed("Hani")));
                    fits = hasPrev && (variationSequence(prev, c) || (c >= 0xE0100 && han));
                    if (!fits) reason = "not part of a valid sequence";
                } else if (isTag(c)) {
                    // Tags after U+1F3F4, the last one (U+E007F) after at
                    // least one other.
                    std::size_t k = i;
                    while (k > first && text[k - 1] >= 0xE0020 && text[k - 1] <= 0xE007E) --k;
                    fits = k > first && text[k - 1] == 0x1F3F4 && (c != 0xE007F || k < i);
                    if (!fits) reason = "not part of a valid sequence";
                } else if (category(c) == "Zs") {
                    reason = "shows as a space";
                }
                if (!fits) mask |= 1u << kInvisible;
            }
            if (isBidiControl(c)) mask |= 1u << kBidi;
            if (category(c) == "Cc" && c != '\t' && c != '\f') mask |= 1u << kControl;
            if (isNonchar(c)) mask |= 1u << kNonchar;
            if (!assigned(c)) mask |= 1u << kUnassigned;
            if (category(c) == "Co") mask |= 1u << kPrivate;
            if (c == 0xFEFF) mask |= 1u << kBom;
            if (c >= 0x80) mask |= 1u << kNonascii;
            if (category(c) == "Zs" && c != 0x20) mask |= 1u << kSpaces;
            classes[i] = mask;
            reasons[i] = reason;
        }

        // Whether the line's word characters above ASCII all look like
        // ASCII: words read as ASCII count only on such a line.
        bool asciiLine = true;
        for (std::size_t i = first; i < end; ++i) {
            if (text[i] >= 0x80 && isWordChar(text[i]) && asciiSkeleton(text[i]).empty()) asciiLine = false;
        }
        // The scripts Latin may be mixed with at the level.
        ScriptSet withLatin{};
        if (config.level == Level::Highly || config.level == Level::Moderately) {
            for (const char* system : {"Jpan", "Hanb", "Kore"}) {
                const ScriptSet b = scriptNamed(system);
                for (int i = 0; i < 4; ++i) withLatin[i] |= b[i];
            }
        }
        if (config.level == Level::Moderately) {
            const ScriptSet r = recommended();
            const ScriptSet cyrl = scriptNamed("Cyrl");
            const ScriptSet grek = scriptNamed("Grek");
            const ScriptSet latn = scriptNamed("Latn");
            for (int i = 0; i < 4; ++i) withLatin[i] |= r[i] & ~cyrl[i] & ~grek[i] & ~latn[i];
        }
        const std::string mixed = config.level == Level::Ascii ? "not ASCII in one word" : "mixed scripts in one word";

        // Words: letters, marks, digits and look-alikes of ASCII letters and
        // digits between anything else.
        if (wanted(kConfusable)) {
            for (std::size_t w = first; w < end;) {
                if (!isWordChar(text[w])) {
                    ++w;
                    continue;
                }
                std::size_t e = w;
                while (e < end && isWordChar(text[e])) ++e;
                bool ascii = false;
                bool above = false;
                bool allLookAlike = true;
                std::size_t emptier = e;  // the character that takes the word beyond the level
                ScriptSet common = scripts(0x20);
                ScriptSet outsideLatin = scripts(0x20);  // the meet of the characters not of Latin
                for (std::size_t k = w; k < e; ++k) {
                    const Cp c = text[k];
                    if (c < 0x80) {
                        ascii = true;
                    } else {
                        above = true;
                        allLookAlike = allLookAlike && !asciiSkeleton(c).empty();
                    }
                    common = both(common, scripts(c));
                    if (none(both(scripts(c), scriptNamed("Latn")))) outsideLatin = both(outsideLatin, scripts(c));
                    const bool fits =
                        config.level == Level::Ascii ? c < 0x80 : !none(common) || !none(both(outsideLatin, withLatin));
                    if (emptier == e && !fits) emptier = k;
                }
                // A character shown as invisible keeps that class.
                const auto taken = [&](Cp c) { return wanted(kInvisible) && isInvisibleChar(c); };
                if (e - w > 64) {
                    // Too long to wait for: only the character that mixes
                    // the scripts in.
                    if (emptier < e && text[emptier] >= 0x80 && !taken(text[emptier])) {
                        confusableReason[emptier] = mixed;
                    }
                } else if (ascii && above && allLookAlike) {
                    for (std::size_t k = w; k < e; ++k) {
                        if (text[k] >= 0x80) confusableReason[k] = "confusable with '" + asciiSkeleton(text[k]) + "'";
                    }
                } else if (emptier < e) {
                    std::size_t k = emptier;
                    if (text[emptier] < 0x80) {
                        // On the first character above ASCII that can take it.
                        k = w;
                        while (k < e && (text[k] < 0x80 || taken(text[k]))) ++k;
                    }
                    if (k < e && !taken(text[k])) confusableReason[k] = mixed;
                } else if (!ascii && above && allLookAlike && asciiLine && e - first <= 255) {
                    // Look-alikes alone, letters, marks or numbers, spelling
                    // an ASCII word, on a line of ASCII words besides (within
                    // its first 255 characters).
                    std::string word;
                    bool spelt = true;
                    for (std::size_t k = w; k < e; ++k) {
                        spelt = spelt && std::string_view("LMN").find(category(text[k])[0]) != std::string_view::npos;
                        for (const char ch : asciiSkeleton(text[k])) {
                            spelt = spelt &&
                                    ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'));
                            word.push_back(ch);
                        }
                    }
                    if (spelt && !taken(text[w])) confusableReason[w] = "reads as '" + word + "'";
                }
                w = e;
            }
        }
    }

    // The findings of the classes asked for.
    std::vector<RefFinding> found;
    std::vector<bool> flagged(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned mask = classes[i];
        if (!confusableReason[i].empty()) mask |= 1u << kConfusable;
        mask &= config.classes;
        if (mask == 0 || allowed(text[i])) continue;
        RefFinding f = at[i];
        f.cls = static_cast<unsigned>(__builtin_ctz(mask));
        if (f.cls == kInvisible) f.reason = reasons[i];
        if (f.cls == kConfusable) f.reason = confusableReason[i];
        flagged[i] = true;
        found.push_back(f);
    }

    // Bidi nesting per line (UAX #9, far below its depth limit): an
    // embedding or override is closed by a PDF while it is the innermost
    // opener; a PDI closes the innermost isolate and all opened inside it.
    for (const auto& [first, end] : lines) {
        std::vector<std::pair<bool, std::size_t>> open;  // isolate, where
        for (std::size_t i = first; i < end; ++i) {
            const Cp c = text[i];
            if (c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E) {
                open.push_back({false, i});
            } else if (c >= 0x2066 && c <= 0x2068) {
                open.push_back({true, i});
            } else if (c == 0x202C) {
                if (!open.empty() && !open.back().first) open.pop_back();
            } else if (c == 0x2069) {
                for (std::size_t k = open.size(); k > 0; --k) {
                    if (open[k - 1].first) {
                        open.resize(k - 1);
                        break;
                    }
                }
            }
        }
        for (const auto& o : open) {
            for (RefFinding& f : found) {
                if (f.index == o.second && f.cls == kBidi) f.reason = "still open at end of line";
            }
        }
    }

    // The first code point that differs from the text's NFC form, unless it
    // has a finding already.
    if (wanted(kNfc)) {
        const std::vector<Cp> nfc = normalize(text, Form::Nfc);
        std::size_t k = 0;
        while (k < n && k < nfc.size() && text[k] == nfc[k]) ++k;
        // Or where a stretch too long to hold stops the check first.
        const std::size_t cut = firstLongStretch(text, Form::Nfc);
        const bool stopped = cut < n && cut <= k;
        if (stopped) k = cut;
        if (k < n && !flagged[k] && !allowed(text[k])) {
            RefFinding f = at[k];
            f.cls = kNfc;
            f.reason = stopped ? "NFC not checked from here: a segment longer than " + std::to_string(kHeldLimit) +
                                     " code points"
                               : "not in NFC from here";
            found.push_back(f);
            std::sort(found.begin(), found.end(),
                      [](const RefFinding& a, const RefFinding& b) { return a.index < b.index; });
        }
    }
    return found;
}

}  // namespace tallix::reference
