// The per-code-point data the measures use, one constant record ("kind")
// per code point, found through two small generated arrays.
#pragma once

#include "base/code_point.hpp"
#include "ucd/segment.hpp"

namespace tallix::measure {

namespace tables = ucd::segment::tables;
using tables::Kind;

// Forms in the order of the quick-check bits of a kind.
enum class Form : std::uint8_t { NFC, NFD, NFKC, NFKD };
inline constexpr int kForms = 4;

// The kind of a code point and its number (0..0x10FFFF).
using ucd::segment::kindNumber;
using ucd::segment::kindOf;

// Quick-check value of a kind in one form: 0 yes, 1 maybe, 2 no.
constexpr unsigned quickCheck(const Kind& k, Form f) { return (k.qc >> (2 * static_cast<unsigned>(f))) & 3u; }

}  // namespace tallix::measure
