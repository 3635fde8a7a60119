/*
 * Appends each code point's decomposition to the output, sorts the marks by combining class and,
 * for the composing forms, folds pairs back together in the same buffer. Composition relies on
 * that order, so the steps cannot be swapped. Each works from the index where this call's output
 * began, leaving earlier content untouched. The folding loop takes its pair function as a
 * parameter, which lets plain and cached composition share it.
 */
#include "measure/normalize.hpp"

#include <algorithm>
#include <cstdint>

#include "ucd/decomp.hpp"

namespace tallix::measure {
namespace {

namespace dt = ucd::decomp::tables;

// Hangul syllables: 19 leading consonants, 21 vowels, 28 trailing
// consonants (the first of them "none").
constexpr CodePoint kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr CodePoint kLCount = 19, kVCount = 21, kTCount = 28;
// That makes 588 syllables per leading consonant and 11172 in all.
constexpr CodePoint kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

// Binary search, so the table must be sorted by code point. The result views kPool without copying
// and is empty when c has no entry.
std::span<const CodePoint> lookup(std::span<const dt::Decomposition> table, CodePoint c) {
    const auto it = std::lower_bound(table.begin(), table.end(), c,
                                     [](const dt::Decomposition& d, CodePoint v) { return d.cp < v; });
    if (it == table.end() || it->cp != c) return {};
    return std::span<const CodePoint>(dt::kPool + it->offset, it->length);
}

void decompose(CodePoint c, bool compat, std::vector<CodePoint>& out) {
    if (c < 0xC0) {
        if (c < 0xA0 || !compat) {
            out.push_back(c);
            return;
        }
    }
    const CodePoint s = c - kSBase;
    if (s >= 0 && s < kSCount) {
        // U+D55C gives s = 10588, so the indices are 18, 0 and 4: U+1112, U+1161, U+11AB.
        out.push_back(kLBase + s / kNCount);
        out.push_back(kVBase + (s % kNCount) / kTCount);
        if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
        return;
    }
    std::span<const CodePoint> d;
    if (compat) d = lookup(dt::kCompat, c);
    // A character with only a canonical mapping has to decompose in the compatibility forms too.
    if (d.empty()) d = lookup(dt::kCanonical, c);
    if (d.empty()) {
        out.push_back(c);
    } else {
        // Appended as is, with no second lookup, so pool entries must already be fully decomposed.
        out.insert(out.end(), d.begin(), d.end());
    }
}

// The primary composite of a and b, or -1.
CodePoint compose(CodePoint a, CodePoint b) {
    const CodePoint l = a - kLBase;
    const CodePoint v = b - kVBase;
    if (l >= 0 && l < kLCount && v >= 0 && v < kVCount) return kSBase + (l * kVCount + v) * kTCount;
    const CodePoint s = a - kSBase;
    const CodePoint t = b - kTBase;
    // Only a syllable without a trailing consonant can take one, and t = 0 stands for none: U+D558
    // with U+11AB gives U+D55C.
    if (s >= 0 && s < kSCount && s % kTCount == 0 && t > 0 && t < kTCount) return a + t;
    const auto it = std::lower_bound(std::begin(dt::kCompositions), std::end(dt::kCompositions), std::pair{a, b},
                                     [](const dt::Composition& x, std::pair<CodePoint, CodePoint> y) {
                                         return x.first != y.first ? x.first < y.first : x.second < y.second;
                                     });
    if (it == std::end(dt::kCompositions) || it->first != a || it->second != b) return -1;
    return it->composite;
}

std::uint8_t ccc(CodePoint c) { return kindOf(c).ccc; }

// Orders every run of non-starters by combining class, keeping the order
// of equal classes.
void reorder(std::vector<CodePoint>& s, std::size_t from) {
    std::size_t i = from;
    while (i < s.size()) {
        if (ccc(s[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && ccc(s[j]) != 0) ++j;
        if (j - i > 1) {
            std::stable_sort(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(j),
                             [](CodePoint a, CodePoint b) { return ccc(a) < ccc(b); });
        }
        i = j;
    }
}

// Composes s[from..] in place, pairs composed by compose(a, b).
template <class Compose>
void recompose(std::vector<CodePoint>& s, std::size_t from, Compose&& compose) {
    if (s.size() <= from) return;
    std::size_t out = from + 1;
    std::size_t starter = from;
    bool haveStarter = ccc(s[from]) == 0;
    int lastClass = haveStarter ? 0 : 256;
    for (std::size_t i = from + 1; i < s.size(); ++i) {
        const CodePoint c = s[i];
        const int cls = ccc(c);
        // A mark reaches the starter only if no mark kept since then has an equal or higher class.
        // A composed mark is dropped and leaves lastClass alone: a, U+0323, U+0302 becomes U+1EA1
        // and then U+1EAD.
        if (haveStarter && (lastClass < cls || lastClass == 0)) {
            const CodePoint composite = compose(s[starter], c);
            if (composite >= 0) {
                s[starter] = composite;
                continue;
            }
        }
        if (cls == 0) {
            // c is about to be written at out, which falls behind i once a pair has composed.
            starter = out;
            haveStarter = true;
        }
        lastClass = cls;
        s[out++] = c;
    }
    s.resize(out);
}

}  // namespace

void composeInPlace(std::vector<CodePoint>& s) { recompose(s, 0, compose); }

CodePoint CompositionCache::operator()(CodePoint a, CodePoint b) {
    // Hangul by arithmetic: its pairs are too many to keep.
    if ((a >= kLBase && a < kLBase + kLCount) || (a >= kSBase && a < kSBase + kSCount)) return compose(a, b);
    const auto key = static_cast<std::uint32_t>(a) * 0x9E3779B1u ^ static_cast<std::uint32_t>(b) * 0x85EBCA77u;
    Entry& e = entries_[(key >> 16) % kEntries];
    // A colliding pair simply replaces the entry. A result of -1 is kept too, so repeated pairs
    // that do not compose also skip the search.
    if (e.a != a || e.b != b) e = {a, b, compose(a, b)};
    return e.composite;
}

void composeInPlace(std::vector<CodePoint>& s, CompositionCache& cache) { recompose(s, 0, cache); }

void normalize(std::span<const CodePoint> in, Form f, std::vector<CodePoint>& out) {
    const bool compat = f == Form::NFKC || f == Form::NFKD;
    const std::size_t from = out.size();
    // The input must not view out's own storage, which may move as it grows.
    for (const CodePoint c : in) decompose(c, compat, out);
    reorder(out, from);
    if (f == Form::NFC || f == Form::NFKC) recompose(out, from, compose);
}

}  // namespace tallix::measure
