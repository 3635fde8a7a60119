/*
 * Finds the name of a code point in a fixed order: the sorted range table decides whether it has
 * an entry, a correction then replaces the table's text, and a name holding '*' is expanded with
 * the code point's hex digits. Code points outside the table can still get a control-character
 * name.
 */
#include "ucd/name.hpp"

#include <algorithm>
#include <iterator>

#include "ucd/tables/name.inc"

namespace tallix::ucd::name {
namespace {

constexpr LabelSet kCorrections{tables::kCorrectionPool, tables::kCorrectionStart};
constexpr LabelSet kControls{tables::kControlPool, tables::kControlStart};
constexpr std::size_t kDelete = 32;  // U+007F sits between the C0 and C1 names

// The name text of table entry i.
std::string_view entryName(std::size_t i) {
    // Only start offsets are stored, so a name ends where the next entry's begins; the last ends
    // at the pool's size less its terminating NUL.
    const std::uint32_t begin = tables::kRanges[i].label;
    const std::uint32_t end =
        i + 1 < std::size(tables::kRanges) ? tables::kRanges[i + 1].label : sizeof(tables::kNamePool) - 1;
    return {tables::kNamePool + begin, end - begin};
}

Lookup nameCorrection(CodePoint c) {
    const auto* first = std::begin(tables::kCorrectionCodePoint);
    const auto* last = std::end(tables::kCorrectionCodePoint);
    const auto* it = std::lower_bound(first, last, c);
    if (it == last || *it != c) {
        return {{}, false};
    }
    return {kCorrections[static_cast<std::size_t>(it - first)], true};
}

Lookup controlAlias(CodePoint c) {
    if (c >= 0 && c < 0x20) {
        return {kControls[static_cast<std::size_t>(c)], true};
    }
    if (c == 0x7F) {
        return {kControls[kDelete], true};
    }
    if (c >= 0x80 && c <= 0x9F) {
        // U+0080 maps to index 33, just after the U+007F name, and U+009F to 64.
        return {kControls[kDelete + 1 + static_cast<std::size_t>(c - 0x80)], true};
    }
    return {{}, false};
}

}  // namespace

Lookup lookup(CodePoint c, std::string& scratch) {
    if (!inRange(c)) {
        return {{}, false};
    }
    const std::ptrdiff_t i = searchRanges(tables::kRanges, c);
    if (i < 0) {
        return controlAlias(c);
    }
    if (const Lookup corrected = nameCorrection(c); corrected.found) {
        return corrected;
    }
    const std::string_view name = entryName(static_cast<std::size_t>(i));
    if (name.find('*') == std::string_view::npos) {
        return {name, true};
    }
    // The caller may reuse scratch, so an earlier name is dropped first; the returned view holds
    // only until scratch changes.
    scratch.clear();
    for (const char ch : name) {
        if (ch == '*') {
            appendHex(scratch, static_cast<std::uint32_t>(c), 4);
        } else {
            scratch += ch;
        }
    }
    return {scratch, true};
}

}  // namespace tallix::ucd::name
