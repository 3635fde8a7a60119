#include "report/record.hpp"

#include "text/utf8.hpp"
#include "ucd/age.hpp"
#include "ucd/binprop.hpp"
#include "ucd/emoji.hpp"
#include "ucd/name.hpp"
#include "ucd/norm.hpp"
#include "ucd/single.hpp"

namespace tallix::report {

std::string printableChar(CodePoint c) {
    std::string out;
    if (c != 0xFFFD && ucd::isPrintable(c)) text::appendUTF8(out, c);
    return out;
}

std::string joinLabels(const ucd::LabelList& list) {
    std::string out;
    for (std::string_view item : list) {
        if (!out.empty()) out += ", ";
        out += item;
    }
    return out;
}

CharRecord makeRecord(CodePoint c) {
    CharRecord r;
    r.cp = formatCodePoint(c);
    r.character = printableChar(c);
    auto take = [](ucd::Lookup l) { return l.found ? l.label : std::string_view{}; };
    r.age = take(ucd::age::reported(c));
    std::string scratch;
    if (auto n = ucd::name::lookup(c, scratch); n.found) r.name = std::string(n.label);
    r.category = take(ucd::kCategory.lookup(c));
    r.block = take(ucd::kBlock.lookup(c));
    r.script = take(ucd::kScript.lookup(c));
    r.width = take(ucd::kEastAsianWidth.lookup(c));
    r.bidi = take(ucd::kBidiClass.lookup(c));
    r.numeric = take(ucd::kNumericType.lookup(c));
    r.emoji = ucd::emoji::reportProps(c);
    r.props = ucd::binprop::props(c);
    if (auto qc = ucd::norm::all(c); qc.found) {
        r.nfcQc = qc.nfc;
        r.nfdQc = qc.nfd;
        r.nfkcQc = qc.nfkc;
        r.nfkdQc = qc.nfkd;
    }
    return r;
}

}  // namespace tallix::report
