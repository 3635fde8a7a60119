// Age of a code point: the Unicode version that first assigned it ("1.1",
// "18.0"). A code point counts as assigned exactly when it has an age.
// Reports show the age of assigned code points below U+0080 as "ASCII";
// that rule lives here only. Also the run-wide tracker of the newest age
// met, and the age histogram.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "base/code_point.hpp"
#include "base/error.hpp"
#include "ucd/range.hpp"

namespace tallix::ucd::age {

// The age of c; reserved code points and values outside 0..0x10FFFF are
// not found.
Lookup lookup(CodePoint c);

// The age reported for c: "ASCII" for assigned code points below U+0080,
// else the age itself; not found where lookup is not found.
Lookup reported(CodePoint c);

// Every label reported() can answer, sorted by bytes; the position of
// reported(c) among them, or -1 when it is not found.
const LabelSet& reportedLabels();
std::ptrdiff_t reportedIndex(CodePoint c);

// Splits "major.minor" into its two numbers (each a signed decimal within
// 64 bits). Anything but exactly two parts is the error `bad age "…"`.
Result<std::pair<std::int64_t, std::int64_t>> parseAge(std::string_view label);

// The newest age among the observed code points from U+0080 up, with the
// counts of assigned and unassigned code points.
class Tracker {
public:
    // Accounts for c, n times (n is a weight: how often c occurred).
    void observe(CodePoint c, std::int64_t n = 1);

    std::int64_t assigned() const { return assigned_; }
    std::int64_t unassigned() const { return unassigned_; }

    // The age to report for the whole input: empty when nothing assigned was
    // observed, "ASCII" when every assigned code point was below U+0080,
    // else the newest age.
    std::string_view version() const;

private:
    std::string_view label_;  // table text; empty until a non-ASCII age is seen
    std::int64_t major_ = 0;
    std::int64_t minor_ = 0;
    std::int64_t unassigned_ = 0;
    std::int64_t assigned_ = 0;
    bool sawNonASCII_ = false;
};

}  // namespace tallix::ucd::age
