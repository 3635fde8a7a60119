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

}  // namespace tallix::reference
