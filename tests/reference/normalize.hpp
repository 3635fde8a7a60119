// A plain normalizer for the references: full decomposition (the tables,
// applied again to what they give, and the Hangul syllables by their
// arithmetic), canonical ordering by a stable sort of each run of marks,
// and canonical composition with the primary composites of the tables.
#pragma once

#include <algorithm>
#include <vector>

#include "reference/ucd.hpp"

namespace tallix::reference {

enum class Form { Nfc, Nfd, Nfkc, Nfkd };

namespace detail {

constexpr Cp kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr Cp kLCount = 19, kVCount = 21, kTCount = 28, kSCount = kLCount * kVCount * kTCount;

inline void decomposeInto(Cp c, bool compat, std::vector<Cp>& out) {
    if (c >= kSBase && c < kSBase + kSCount) {
        const Cp s = c - kSBase;
        out.push_back(kLBase + s / (kVCount * kTCount));
        out.push_back(kVBase + s % (kVCount * kTCount) / kTCount);
        if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
        return;
    }
    const std::vector<Cp> d = decomposition(c, compat);
    if (d.empty()) {
        out.push_back(c);
        return;
    }
    for (const Cp x : d) decomposeInto(x, compat, out);
}

inline Cp composePair(Cp a, Cp b) {
    if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount) {
        return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
    }
    if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase && b < kTBase + kTCount) {
        return a + (b - kTBase);
    }
    return composite(a, b);
}

}  // namespace detail

inline std::vector<Cp> normalize(const std::vector<Cp>& text, Form form) {
    const bool compat = form == Form::Nfkc || form == Form::Nfkd;
    std::vector<Cp> d;
    for (const Cp c : text) detail::decomposeInto(c, compat, d);
    // Canonical ordering: each run of non-starters sorted by class, stably.
    for (std::size_t i = 0; i < d.size();) {
        if (combiningClass(d[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < d.size() && combiningClass(d[j]) != 0) ++j;
        std::stable_sort(d.begin() + static_cast<std::ptrdiff_t>(i), d.begin() + static_cast<std::ptrdiff_t>(j),
                         [](Cp a, Cp b) { return combiningClass(a) < combiningClass(b); });
        i = j;
    }
    if (form == Form::Nfd || form == Form::Nfkd || d.empty()) return d;
    // Canonical composition: each character with the last starter before
    // it, unless a character between them blocks it.
    std::vector<Cp> out{d[0]};
    std::size_t starter = 0;
    bool haveStarter = combiningClass(d[0]) == 0;
    unsigned last = combiningClass(d[0]);
    for (std::size_t i = 1; i < d.size(); ++i) {
        const Cp c = d[i];
        const unsigned cls = combiningClass(c);
        const Cp k = haveStarter ? detail::composePair(out[starter], c) : 0;
        // Not blocked: nothing between them, or only classes below c's.
        if (k != 0 && (last == 0 || last < cls)) {
            out[starter] = k;
            continue;
        }
        if (cls == 0) {
            starter = out.size();
            haveStarter = true;
        }
        last = cls;
        out.push_back(c);
    }
    return out;
}

// Where `form` stops being checked: the start of the first stretch longer
// than kHeldLimit code points that needs normalizing (it holds a character
// whose quick check is not "yes", or marks out of order), a stretch running
// from one character that is a starter and "yes" to the next. Answers
// text.size() when there is none.
inline constexpr std::size_t kHeldLimit = 4096;
inline std::size_t firstLongStretch(const std::vector<Cp>& t, Form form) {
    const unsigned shift = 2 * static_cast<unsigned>(form);
    const auto quick = [&](Cp c) { return (kind(c).qc >> shift) & 3u; };
    const auto boundary = [&](Cp c) { return combiningClass(c) == 0 && quick(c) == 0; };
    for (std::size_t i = 0; i < t.size();) {
        std::size_t j = i + 1;
        while (j < t.size() && !boundary(t[j])) ++j;
        bool suspect = false;
        for (std::size_t k = i; k < j; ++k) {
            suspect = suspect || quick(t[k]) != 0 ||
                      (k > i && combiningClass(t[k]) != 0 && combiningClass(t[k - 1]) > combiningClass(t[k]));
        }
        if (suspect && j - i > kHeldLimit) return i;
        i = j;
    }
    return t.size();
}

}  // namespace tallix::reference
