// The table of the character check: per code point its flags (the bits the
// generated table names in flags::) and the script set it may be written
// in, one load in the Basic Multilingual Plane and one after its block's
// beyond it; beside it the script sets, the ASCII
// skeletons of look-alikes and the variation sequences.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "base/code_point.hpp"
#include "ucd/tables/check.inc"

namespace tallix::ucd::check {

namespace flags = tables::flags;

// Code points per block of the table.
inline constexpr std::uint32_t kBlock = tables::kBlock;

// The flags and script set of each code point of each block side by side
// (flags below, set above bit 16): one load where the generated tables
// take two.
extern const std::array<std::uint32_t, std::size(tables::kStage2)> kInfoByPoint;
// Per block: where its entries start in kInfoByPoint, less its first code
// point (modulo 2^32), so that a code point plus its block's entry is its
// index there. Block 0 is ASCII and no other.
extern const std::array<std::uint32_t, std::size(tables::kStage1)> kInfoStart;

// The entries of the Basic Multilingual Plane by code point, where most
// text lives: one load, without the block's before it.
inline constexpr std::uint32_t kBmp = 0x10000;
extern const std::array<std::uint32_t, kBmp> kInfoBmp;

// The table entry of a code point.
inline std::uint32_t infoBits(std::uint32_t u) {
    if (u < kBmp) [[likely]]
        return kInfoBmp[u];
    return kInfoByPoint[static_cast<std::uint32_t>(kInfoStart[u / kBlock] + u)];
}

struct Info {
    std::uint16_t flags;
    std::uint16_t set;
};
inline Info info(CodePoint c) {
    const std::uint32_t v = infoBits(static_cast<std::uint32_t>(c));
    return {static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 16)};
}

// The scripts of a set, as bits by script (set 0 holds every script).
using ScriptSet = std::array<std::uint64_t, 4>;
// The sets, four words each.
extern const std::array<std::uint64_t, std::size(tables::kScriptSets)> kScriptSetWords;
inline ScriptSet scriptSet(std::uint16_t id) {
    const std::uint64_t* w = kScriptSetWords.data() + std::size_t{id} * 4;
    return {w[0], w[1], w[2], w[3]};
}
// The recommended scripts (those IdentifierStatus.txt allows, and the
// writing systems made of them), as script bits.
inline ScriptSet recommendedScripts() {
    return {tables::kRecommendedScripts[0], tables::kRecommendedScripts[1], tables::kRecommendedScripts[2],
            tables::kRecommendedScripts[3]};
}
// The bit of a script (a short alias such as "Latn") in the script sets.
std::uint16_t scriptBit(std::string_view name);

// The ASCII look-alike of a word character above ASCII, or "".
std::string_view asciiSkeleton(CodePoint c);

// Whether base and selector make a standardized or emoji variation
// sequence.
bool hasVariationSequence(CodePoint base, CodePoint selector);

}  // namespace tallix::ucd::check
