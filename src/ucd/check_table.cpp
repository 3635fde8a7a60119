/*
 * Builds the tables of the character check at compile time and searches the smaller ones at run
 * time. The generated two-stage data is first flattened into one word per entry, then the block
 * offsets are made, and from both the direct table for the Basic Multilingual Plane, so the
 * definitions must keep this order. The header's extern declarations give these constants the
 * external linkage its inline functions need.
 */
#include "ucd/check_table.hpp"

#include <algorithm>

#include "ucd/range.hpp"
#include "ucd/tables/variants.inc"

namespace tallix::ucd::check {

constexpr std::array<std::uint32_t, std::size(tables::kStage2)> kInfoByPoint = [] {
    std::array<std::uint32_t, std::size(tables::kStage2)> info{};
    for (std::size_t k = 0; k < info.size(); ++k) {
        const std::size_t id = tables::kStage2[k];
        // Flags 0x0005 with set 3 become 0x00030005; info() splits the word again, so the flags
        // must fit in 16 bits.
        info[k] = tables::kInfoFlags[id] | std::uint32_t{tables::kInfoSet[id]} << 16;
    }
    return info;
}();

constexpr std::array<std::uint32_t, std::size(tables::kStage1)> kInfoStart = [] {
    std::array<std::uint32_t, std::size(tables::kStage1)> start{};
    for (std::size_t b = 0; b < start.size(); ++b) {
        // Block 0 is ASCII and no other: kInfoByPoint adds to it by index.
        if ((tables::kStage1[b] == 0) != (b == 0)) throw "the ASCII block is shared";
        // If block 5 is stored as block 3, its start is -2 * kBlock modulo 2^32, and code point 5
        // * kBlock + 7 lands on index 3 * kBlock + 7.
        start[b] = static_cast<std::uint32_t>((tables::kStage1[b] - b) * kBlock);
    }
    return start;
}();

// Block by block through plain pointers: few steps of constant evaluation
// a code point (clang stops at a million).
constexpr std::array<std::uint32_t, kBmp> kInfoBmp = [] {
    std::array<std::uint32_t, kBmp> info{};
    std::uint32_t* out = info.data();
    // kBlock must divide kBmp, or the last entries would stay zero.
    for (std::uint32_t b = 0; b < kBmp / kBlock; ++b) {
        const std::uint32_t* from = kInfoByPoint.data() + static_cast<std::uint32_t>(kInfoStart[b] + b * kBlock);
        for (std::uint32_t k = 0; k < kBlock; ++k) *out++ = from[k];
    }
    return info;
}();

constexpr std::array<std::uint64_t, std::size(tables::kScriptSets)> kScriptSetWords = [] {
    std::array<std::uint64_t, std::size(tables::kScriptSets)> words{};
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = tables::kScriptSets[k];
    return words;
}();

std::uint16_t scriptBit(std::string_view name) {
    static constexpr LabelSet kScripts{tables::kScriptPool, tables::kScriptStart};
    return static_cast<std::uint16_t>(kScripts.find(name));
}

std::string_view asciiSkeleton(CodePoint c) {
    const auto* begin = std::begin(tables::kSkeletonCodePoints);
    const auto* end = std::end(tables::kSkeletonCodePoints);
    const auto* it = std::lower_bound(begin, end, static_cast<std::uint32_t>(c));
    // lower_bound stops at the first entry not below c, which may belong to another code point.
    if (it == end || *it != static_cast<std::uint32_t>(c)) return {};
    const auto i = static_cast<std::size_t>(it - begin);
    return std::string_view(tables::kSkeletonPool + tables::kSkeletonStart[i],
                            static_cast<std::size_t>(tables::kSkeletonStart[i + 1] - tables::kSkeletonStart[i]));
}

bool hasVariationSequence(CodePoint base, CodePoint selector) {
    // A code point fits in 21 bits, so the halves do not overlap: 2764 with FE0F gives
    // 0x4EC80FE0F. kSequences must be sorted by this same key.
    const std::uint64_t key = static_cast<std::uint64_t>(base) << 21 | static_cast<std::uint64_t>(selector);
    return std::binary_search(std::begin(variants::tables::kSequences), std::end(variants::tables::kSequences), key);
}

}  // namespace tallix::ucd::check
