#include "report/record.hpp"

#include "text/utf8.hpp"

namespace tallix::report {

std::string printableChar(CodePoint c) {
    std::string out;
    if (c != 0xFFFD && ucd::isPrintable(c)) text::appendUtf8(out, c);
    return out;
}

std::string joinLabels(std::uint32_t set, const ucd::LabelSet& labels) {
    std::string out;
    ucd::forEachLabel(set, labels, [&](std::string_view label) {
        if (!out.empty()) out += ", ";
        out += label;
    });
    return out;
}

void CharRecord::fill(CodePoint c) {
    cp_ = formatCodePoint(c);
    character_.clear();
    if (c != 0xFFFD && ucd::isPrintable(c)) text::appendUtf8(character_, c);
    for (const ucd::Property& p : ucd::properties()) {
        if (!p.perCharacter()) continue;
        const std::size_t i = ucd::indexOf(p.id);
        if (p.kind == ucd::PropertyKind::Set) {
            sets_[i] = p.setOf(c);
        } else {
            texts_[i] = ucd::valueOf(p, c, scratch_);
        }
    }
}

}  // namespace tallix::report
