/*
 * Collects what is reported about one code point by walking the property registry, storing bit
 * sets and texts in separate arrays under the property's index.
 */
#include "report/record.hpp"

#include "text/utf8.hpp"

namespace tallix::report {

namespace {

// The character itself when it shows as itself: printable and not U+FFFD.
void appendPrintable(std::string& out, CodePoint c) {
    if (c != 0xFFFD && ucd::isPrintable(c)) text::appendUtf8(out, c);
}

}  // namespace

std::string printableChar(CodePoint c) {
    std::string out;
    appendPrintable(out, c);
    return out;
}

std::string joinLabels(std::uint32_t set, const ucd::LabelSet& labels) {
    std::string out;
    ucd::forEachLabel(set, labels, [&](std::string_view label) {
        // The separator goes before every label but the first, so an empty set gives "".
        if (!out.empty()) out += ", ";
        out += label;
    });
    return out;
}

void CharRecord::fill(CodePoint c) {
    cp_ = formatCodePoint(c);
    character_.clear();
    appendPrintable(character_, c);
    for (const ucd::Property& p : ucd::properties()) {
        // Skipped properties keep their initial empty value, which readers take as "not reported".
        if (!p.perCharacter()) continue;
        const std::size_t i = ucd::indexOf(p.id);
        if (p.kind == ucd::PropertyKind::Set) {
            sets_[i] = p.setOf(c);
        } else {
            // The returned view may point into scratch_, so it holds only until the next fill.
            texts_[i] = ucd::valueOf(p, c, scratch_);
        }
    }
}

}  // namespace tallix::report
