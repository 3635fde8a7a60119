/*
 * Answers which Unicode version assigned a code point and keeps the newest one met over a run.
 * Lookups go through one range table whose labels are shared by the reported form, where ASCII is
 * swapped in by label index. Tracker feeds on the plain lookup instead, parses each new label into
 * two numbers and compares those, so its answer does not depend on the order of the observations.
 */
#include "ucd/age.hpp"

#include <charconv>
#include <string>

#include "text/quote.hpp"
#include "ucd/single.hpp"
#include "ucd/tables/age.inc"

namespace tallix::ucd::age {
namespace {

constexpr LabelSet kLabels{tables::kLabelPool, tables::kLabelStart};
constexpr PropertyTable kTable{tables::kRanges, kLabels};

// An optional sign and decimal digits, all of the text, within 64 bits.
Result<std::int64_t> parseNumber(std::string_view s) {
    std::string_view digits = s;
    // from_chars takes a minus sign but no plus, so the plus is removed by hand. The check for a
    // minus after it keeps "+-5" from being read as -5.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            return fail("invalid age number " + text::quote(s, isPrintable));
        }
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        return fail("age number " + text::quote(s, isPrintable) + " out of range");
    }
    // The comparison with end refuses trailing text such as "1x", where from_chars itself succeeds
    // after the 1.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return fail("invalid age number " + text::quote(s, isPrintable));
    }
    return value;
}

}  // namespace

Lookup lookup(CodePoint c) { return kTable.lookup(c); }

std::ptrdiff_t reportedIndex(CodePoint c) {
    const std::ptrdiff_t i = kTable.indexOf(c);
    // The sign of i is tested first so that a code point without an age stays -1 and is not
    // reported as ASCII.
    return i >= 0 && c <= 0x7F ? static_cast<std::ptrdiff_t>(tables::kAsciiLabel) : i;
}

Lookup reported(CodePoint c) {
    const std::ptrdiff_t i = reportedIndex(c);
    if (i < 0) {
        return {{}, false};
    }
    return {kLabels[static_cast<std::size_t>(i)], true};
}

const LabelSet& reportedLabels() { return kLabels; }

Result<std::pair<std::int64_t, std::int64_t>> parseAge(std::string_view label) {
    const auto dot = label.find('.');
    // Refuses "6" and "6.0.1". A label such as "6." gets past this test and fails in parseNumber,
    // on its empty second half.
    if (dot == std::string_view::npos || label.find('.', dot + 1) != std::string_view::npos) {
        return fail("bad age " + text::quote(label, isPrintable));
    }
    const auto major = parseNumber(label.substr(0, dot));
    if (!major) {
        return std::unexpected(major.error());
    }
    const auto minor = parseNumber(label.substr(dot + 1));
    if (!minor) {
        return std::unexpected(minor.error());
    }
    return std::pair{*major, *minor};
}

void Tracker::observe(CodePoint c, std::int64_t n) {
    // A weight of zero or less changes nothing, so the counts cannot fall.
    if (n < 1) {
        return;
    }
    const Lookup age = lookup(c);
    if (!age.found) {
        unassigned_ += n;
        return;
    }
    assigned_ += n;
    // ASCII counts as assigned but leaves label_ alone; version() tells such input apart by
    // sawNonASCII_.
    if (c <= 0x7F) {
        return;
    }
    sawNonASCII_ = true;
    if (age.label.data() == label_.data()) {
        return;  // the same table text: the maximum stays
    }
    const auto parsed = parseAge(age.label);
    if (!parsed) {
        return;
    }
    const auto [major, minor] = *parsed;
    // Compared as numbers because text order would put "10.0" before "9.0": here 10 > 9 replaces
    // the label.
    if (label_.empty() || major > major_ || (major == major_ && minor > minor_)) {
        label_ = age.label;
        major_ = major;
        minor_ = minor;
    }
}

std::string_view Tracker::version() const {
    if (assigned_ == 0) {
        return {};
    }
    if (!sawNonASCII_) {
        return "ASCII";
    }
    return label_;
}

}  // namespace tallix::ucd::age
