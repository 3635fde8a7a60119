// The per-code-point data the measures use, one constant record ("kind")
// per code point, found through two small generated arrays.
#pragma once

#include "base/code_point.hpp"
#include "ucd/tables/segment.inc"

namespace tallix::measure {

namespace tables = ucd::segment::tables;
using tables::Kind;

// Forms in the order of the quick-check bits of a kind.
enum class Form : std::uint8_t { NFC, NFD, NFKC, NFKD };
inline constexpr int kForms = 4;

// The number of the kind of c, a code point in 0..0x10FFFF.
inline std::uint8_t kindNumber(CodePoint c) {
    const auto u = static_cast<std::uint32_t>(c);
    const std::uint32_t block = tables::kStage1[u >> tables::kShift];
    return tables::kStage2[(block << tables::kShift) | (u & ((1u << tables::kShift) - 1))];
}

// The kind of c, a code point in 0..0x10FFFF.
inline const Kind& kindOf(CodePoint c) { return tables::kKinds[kindNumber(c)]; }

// Quick-check value of a kind in one form: 0 yes, 1 maybe, 2 no.
constexpr unsigned quickCheck(const Kind& k, Form f) { return (k.qc >> (2 * static_cast<unsigned>(f))) & 3u; }

}  // namespace tallix::measure
