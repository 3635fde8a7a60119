// The character data the references need, read straight from the generated
// tables with plain binary searches: no lookup code of the program is used,
// only its data.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ucd/tables/age.inc"
#include "ucd/tables/binprop.inc"
#include "ucd/tables/category.inc"
#include "ucd/tables/check.inc"
#include "ucd/tables/decomp.inc"
#include "ucd/tables/eaw.inc"
#include "ucd/tables/segment.inc"
#include "ucd/tables/variants.inc"

namespace tallix::reference {

using Cp = std::uint32_t;

// The entry of a table of ranges sorted by lo that covers c, or nullptr.
template <class R, std::size_t N>
const R* covering(const R (&table)[N], Cp c) {
    std::size_t lo = 0;
    std::size_t hi = N;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (static_cast<Cp>(table[mid].hi) < c) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo < N && static_cast<Cp>(table[lo].lo) <= c) return &table[lo];
    return nullptr;
}

// Label i of a pool of labels with their start offsets.
template <std::size_t P, std::size_t S>
std::string_view labelOf(const char (&pool)[P], const std::uint16_t (&start)[S], std::size_t i) {
    return std::string_view(pool + start[i], static_cast<std::size_t>(start[i + 1] - start[i]));
}

// General_Category, "Cn" for what the table leaves out.
inline std::string_view category(Cp c) {
    namespace t = ucd::category::tables;
    const auto* r = covering(t::kRanges, c);
    return r == nullptr ? std::string_view("Cn") : labelOf(t::kLabelPool, t::kLabelStart, r->label);
}

// Assigned in this Unicode version: DerivedAge lists it.
inline bool assigned(Cp c) { return covering(ucd::age::tables::kRanges, c) != nullptr; }

// A binary property of PropList or DerivedCoreProperties, by name.
inline bool hasProperty(std::string_view name, Cp c) {
    namespace t = ucd::binprop::tables;
    for (std::size_t p = 0; p + 1 < std::size(t::kPropStart); ++p) {
        if (labelOf(t::kPropPool, t::kPropStart, p) != name) continue;
        std::size_t lo = t::kListStart[p];
        std::size_t hi = t::kListStart[p + 1];
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (static_cast<Cp>(t::kLists[mid].hi) < c) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo < t::kListStart[p + 1] && static_cast<Cp>(t::kLists[lo].lo) <= c;
    }
    throw "no such property";
}

// East_Asian_Width, "N" for what the table leaves out.
inline std::string_view eastAsianWidth(Cp c) {
    namespace t = ucd::eaw::tables;
    const auto* r = covering(t::kRanges, c);
    return labelOf(t::kLabelPool, t::kLabelStart, r == nullptr ? t::kDefaultLabel : r->label);
}

// The segmentation record of c (break properties, combining class, quick
// checks, Extended_Pictographic).
inline const ucd::segment::tables::Kind& kind(Cp c) {
    namespace t = ucd::segment::tables;
    const std::size_t block = t::kStage1[c >> t::kShift];
    return t::kKinds[t::kStage2[(block << t::kShift) + (c & ((1u << t::kShift) - 1))]];
}

inline bool extendedPictographic(Cp c) { return kind(c).extPict; }
inline unsigned combiningClass(Cp c) { return kind(c).ccc; }

// Script_Extensions as a set of script bits; Common, Inherited and Unknown
// are every script (Han, kana and Hangul also carry the bit of the writing
// system they make together).
using ScriptSet = std::array<std::uint64_t, 4>;
inline ScriptSet scripts(Cp c) {
    namespace t = ucd::check::tables;
    const std::size_t block = t::kStage1[c / static_cast<Cp>(t::kBlock)];
    const std::size_t id = t::kInfoSet[t::kStage2[block * static_cast<std::size_t>(t::kBlock) + c % t::kBlock]];
    return {t::kScriptSets[4 * id], t::kScriptSets[4 * id + 1], t::kScriptSets[4 * id + 2], t::kScriptSets[4 * id + 3]};
}

inline ScriptSet scriptNamed(std::string_view name) {
    namespace t = ucd::check::tables;
    for (std::size_t i = 0; i + 1 < std::size(t::kScriptStart); ++i) {
        if (labelOf(t::kScriptPool, t::kScriptStart, i) == name) {
            ScriptSet s{};
            s[i / 64] |= std::uint64_t{1} << (i % 64);
            return s;
        }
    }
    throw "no such script";
}

inline ScriptSet both(const ScriptSet& a, const ScriptSet& b) {
    return {a[0] & b[0], a[1] & b[1], a[2] & b[2], a[3] & b[3]};
}
inline bool none(const ScriptSet& s) { return (s[0] | s[1] | s[2] | s[3]) == 0; }

// The ASCII skeleton of c (UTS #39), or "" when it has none.
inline std::string asciiSkeleton(Cp c) {
    namespace t = ucd::check::tables;
    const auto* end = std::end(t::kSkeletonCodePoints);
    const auto* it = std::lower_bound(std::begin(t::kSkeletonCodePoints), end, c);
    if (it == end || *it != c) return {};
    const auto i = static_cast<std::size_t>(it - std::begin(t::kSkeletonCodePoints));
    return std::string(t::kSkeletonPool + t::kSkeletonStart[i],
                       static_cast<std::size_t>(t::kSkeletonStart[i + 1] - t::kSkeletonStart[i]));
}

// The recommended scripts, as script bits.
inline ScriptSet recommended() {
    namespace t = ucd::check::tables;
    return {t::kRecommendedScripts[0], t::kRecommendedScripts[1], t::kRecommendedScripts[2], t::kRecommendedScripts[3]};
}

// A standardized or emoji variation sequence.
inline bool variationSequence(Cp base, Cp selector) {
    const auto& t = ucd::variants::tables::kSequences;
    return std::binary_search(std::begin(t), std::end(t), std::uint64_t{base} << 21 | selector);
}

// The full canonical (or compatibility) decomposition of c, Hangul syllables
// left out; empty when c has none.
inline std::vector<Cp> decomposition(Cp c, bool compat) {
    namespace t = ucd::decomp::tables;
    const auto find = [c](const auto& table) -> const t::Decomposition* {
        const auto* it = std::lower_bound(std::begin(table), std::end(table), c,
                                          [](const t::Decomposition& d, Cp x) { return static_cast<Cp>(d.cp) < x; });
        return it != std::end(table) && static_cast<Cp>(it->cp) == c ? it : nullptr;
    };
    const t::Decomposition* d = compat ? find(t::kCompat) : nullptr;
    if (d == nullptr) d = find(t::kCanonical);
    if (d == nullptr) return {};
    std::vector<Cp> out;
    for (std::size_t i = 0; i < d->length; ++i) out.push_back(static_cast<Cp>(t::kPool[d->offset + i]));
    return out;
}

// The primary composite of a and b, or 0.
inline Cp composite(Cp a, Cp b) {
    namespace t = ucd::decomp::tables;
    const auto* it = std::lower_bound(
        std::begin(t::kCompositions), std::end(t::kCompositions), a, [b](const t::Composition& k, Cp x) {
            return static_cast<Cp>(k.first) < x || (static_cast<Cp>(k.first) == x && static_cast<Cp>(k.second) < b);
        });
    if (it == std::end(t::kCompositions) || static_cast<Cp>(it->first) != a || static_cast<Cp>(it->second) != b) {
        return 0;
    }
    return static_cast<Cp>(it->composite);
}

}  // namespace tallix::reference
