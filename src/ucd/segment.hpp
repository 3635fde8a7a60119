// The segmentation data of every code point: one constant record (a "kind":
// grapheme and word break values, width, quick checks, ...) per code point,
// found through two small generated arrays.
#pragma once

#include <array>
#include <cstdint>

#include "base/code_point.hpp"
#include "ucd/tables/segment.inc"

namespace tallix::ucd::segment {

using tables::Kind;

// The kind numbers of the Basic Multilingual Plane by code point, where
// most text lives: one load, without the block's before it.
inline constexpr std::uint32_t kKindBmpSize = 0x10000;
extern const std::array<std::uint8_t, kKindBmpSize> kKindBmp;

// The number of the kind of c, a code point in 0..0x10FFFF.
inline std::uint8_t kindNumber(CodePoint c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < kKindBmpSize) [[likely]]
        return kKindBmp[u];
    const std::uint32_t block = tables::kStage1[u >> tables::kShift];
    return tables::kStage2[(block << tables::kShift) | (u & ((1u << tables::kShift) - 1))];
}

// The kind of c, a code point in 0..0x10FFFF.
inline const Kind& kindOf(CodePoint c) { return tables::kKinds[kindNumber(c)]; }

}  // namespace tallix::ucd::segment
