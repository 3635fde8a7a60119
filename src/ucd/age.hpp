// Age of a code point: the Unicode version that first assigned it ("1.1",
// "18.0"). A code point counts as assigned exactly when it has an age.
// Also the run-wide tracker of the newest age met, and the age histogram.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "ucd/range.hpp"

namespace tallix::ucd::age {

using ucd::Counts;
using ucd::Entry;
using ucd::Lookup;
using ucd::SortedEntries;

// The age of c; reserved code points and values outside 0..0x10FFFF are
// not found.
Lookup Age(CodePoint c);

// Splits "major.minor" into its two numbers (each a signed decimal within
// 64 bits). Anything but exactly two parts is the error `bad age "…"`.
Result<std::pair<std::int64_t, std::int64_t>> parseAge(std::string_view label);

// The newest age among the observed code points from U+0080 up, with the
// counts of assigned and unassigned code points.
class Max {
public:
    // Accounts for c, n times (n is a weight: how often c occurred).
    void Observe(CodePoint c, std::int64_t n = 1);

    std::int64_t Assigned() const { return assigned_; }
    std::int64_t Unassigned() const { return unassigned_; }

    // The age to report for the whole input: empty when nothing assigned was
    // observed, "ASCII" when every assigned code point was below U+0080,
    // else the newest age.
    std::string_view Version() const;

private:
    std::string_view label_;  // table text; empty until a non-ASCII age is seen
    std::int64_t major_ = 0;
    std::int64_t minor_ = 0;
    std::int64_t unassigned_ = 0;
    std::int64_t assigned_ = 0;
    bool sawNonASCII_ = false;
};

// Counts of ages over many code points; assigned code points up to U+007F
// are counted as "ASCII".
class Hist {
public:
    void Observe(CodePoint c, std::int64_t n = 1);
    std::optional<Counts> Map() const;

private:
    LabelCounts counts_;
};

}  // namespace tallix::ucd::age
