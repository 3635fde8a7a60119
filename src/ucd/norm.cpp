/*
 * Answers quick checks from four range tables that hold only the exceptions: a code point no entry
 * covers is "Y". quickCheck and all read the values of one code point, while Summary records per
 * form whether an "N" or "M" was seen and words its verdicts from those flags.
 */
#include "ucd/norm.hpp"

#include <span>

#include "ucd/tables/norm.inc"

namespace tallix::ucd::norm {
namespace {

// Indexed by form number, so the order must match kNfc to kNfkd, as must the two name arrays
// below.
constexpr std::span<const BasicRange<char>> kTables[] = {tables::kNfc, tables::kNfd, tables::kNfkc, tables::kNfkd};
constexpr std::string_view kFormNames[] = {"NFC", "NFD", "NFKC", "NFKD"};
constexpr std::string_view kFormKeys[] = {"nfc", "nfd", "nfkc", "nfkd"};

// The one-letter value of c in one form; c and form already checked.
std::string_view value(int form, CodePoint c) {
    const std::span<const BasicRange<char>> table = kTables[form];
    const std::ptrdiff_t i = searchRanges(table, c);
    if (i < 0) {
        return "Y";
    }
    return table[static_cast<std::size_t>(i)].label == 'M' ? "M" : "N";
}

// A "no" outranks a "maybe": one code point that cannot occur in the form settles it for the whole
// text.
std::string_view verdict(bool no, bool maybe) { return no ? "no" : maybe ? "maybe" : "yes"; }

}  // namespace

Lookup quickCheck(int form, CodePoint c) {
    if (!inRange(c) || form < 0 || form > 3) {
        return {{}, false};
    }
    return {value(form, c), true};
}

QuickChecks all(CodePoint c) {
    if (!inRange(c)) {
        return {{}, {}, {}, {}, false};
    }
    return {value(kNfc, c), value(kNfd, c), value(kNfkc, c), value(kNfkd, c), true};
}

void Summary::observe(CodePoint c, std::int64_t n) {
    if (n < 1 || !inRange(c)) {
        return;
    }
    // Set even when all four values are "Y", which the other flags could not tell from no input.
    seen_ = true;
    for (int form = 0; form < 4; ++form) {
        const std::string_view v = value(form, c);
        if (v == "M") {
            maybe_[form] = true;
        } else if (v == "N") {
            no_[form] = true;
        }
    }
}

std::string Summary::label() const {
    if (!seen_) {
        return {};
    }
    std::string out;
    int yes = 0;
    bool anyMaybe = false;
    for (int form = 0; form < 4; ++form) {
        const std::string_view v = verdict(no_[form], maybe_[form]);
        if (v == "yes") {
            // yes also counts the names already written, so the first gets no separator. After
            // U+00E9 alone, "N" in NFD and NFKD, the result is "NFC, NFKC".
            if (yes++ > 0) {
                out += ", ";
            }
            out += kFormNames[form];
        } else if (v == "maybe") {
            anyMaybe = true;
        }
    }
    if (yes == 4) {
        return "all";
    }
    if (yes == 0) {
        return anyMaybe ? "maybe" : "no";
    }
    return out;
}

std::optional<std::map<std::string, std::string>> Summary::map() const {
    if (!seen_) {
        return std::nullopt;
    }
    std::map<std::string, std::string> out;
    for (int form = 0; form < 4; ++form) {
        out.emplace(kFormKeys[form], verdict(no_[form], maybe_[form]));
    }
    return out;
}

}  // namespace tallix::ucd::norm
