#include "ucd/age.hpp"

#include <charconv>
#include <string>

#include "ucd/tables/age.inc"

namespace tallix::ucd::age {
namespace {

constexpr LabelSet kLabels{tables::kLabelPool, tables::kLabelStart};
constexpr PropertyTable kTable{tables::kRanges, kLabels};

// The text between double quotes with backslash escapes, for messages.
std::string quote(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

// An optional sign and decimal digits, all of the text, within 64 bits.
Result<std::int64_t> parseNumber(std::string_view s) {
    std::string_view digits = s;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            return fail("invalid age number " + quote(s));
        }
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        return fail("age number " + quote(s) + " out of range");
    }
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return fail("invalid age number " + quote(s));
    }
    return value;
}

}  // namespace

Lookup Age(CodePoint c) { return kTable.lookup(c); }

Result<std::pair<std::int64_t, std::int64_t>> parseAge(std::string_view label) {
    const auto dot = label.find('.');
    if (dot == std::string_view::npos || label.find('.', dot + 1) != std::string_view::npos) {
        return fail("bad age " + quote(label));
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

void Max::Observe(CodePoint c, std::int64_t n) {
    if (n < 1) {
        return;
    }
    const Lookup age = Age(c);
    if (!age.found) {
        unassigned_ += n;
        return;
    }
    assigned_ += n;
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
    if (label_.empty() || major > major_ || (major == major_ && minor > minor_)) {
        label_ = age.label;
        major_ = major;
        minor_ = minor;
    }
}

std::string_view Max::Version() const {
    if (assigned_ == 0) {
        return {};
    }
    if (!sawNonASCII_) {
        return "ASCII";
    }
    return label_;
}

void Hist::Observe(CodePoint c, std::int64_t n) {
    std::ptrdiff_t i = kTable.indexOf(c);
    if (i < 0) {
        return;
    }
    if (c <= 0x7F) {
        i = tables::kAsciiLabel;
    }
    counts_.add(static_cast<std::size_t>(i), kLabels.size(), n);
}

std::optional<Counts> Hist::Map() const { return counts_.map(kLabels); }

}  // namespace tallix::ucd::age
