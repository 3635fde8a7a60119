#include "report/record.hpp"

#include <cstdio>

#include "text/utf8.hpp"
#include "ucd/age.hpp"
#include "ucd/bidi.hpp"
#include "ucd/binprop.hpp"
#include "ucd/block.hpp"
#include "ucd/category.hpp"
#include "ucd/eaw.hpp"
#include "ucd/emoji.hpp"
#include "ucd/name.hpp"
#include "ucd/norm.hpp"
#include "ucd/numeric.hpp"
#include "ucd/script.hpp"

namespace tallix::report {

std::string formatCP(CodePoint c) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string printableChar(CodePoint c) {
    std::string out;
    if (c != 0xFFFD && ucd::category::IsPrintable(c)) text::appendUTF8(out, c);
    return out;
}

ucd::Lookup ageLabel(CodePoint c) {
    ucd::Lookup age = ucd::age::Age(c);
    if (!age.found) return {"", false};
    if (c < 0x80) return {"ASCII", true};
    return age;
}

charRecord charFromCodePoint(CodePoint c) {
    charRecord r;
    r.CP = formatCP(c);
    r.Char = printableChar(c);
    if (auto a = ageLabel(c); a.found) r.Age = a.label;
    std::string scratch;
    if (auto n = ucd::name::Name(c, scratch); n.found) r.Name = std::string(n.label);
    auto take = [](ucd::Lookup l) { return l.found ? l.label : std::string_view{}; };
    r.Category = take(ucd::category::Category(c));
    r.Block = take(ucd::block::Block(c));
    r.Script = take(ucd::script::Script(c));
    r.EAW = take(ucd::eaw::Width(c));
    r.Bidi = take(ucd::bidi::Class(c));
    r.Numeric = take(ucd::numeric::Type(c));
    r.Emoji = ucd::emoji::ReportProps(c);
    r.Props = ucd::binprop::Props(c);
    if (auto qc = ucd::norm::All(c); qc.found) {
        r.NFCQC = qc.nfc;
        r.NFDQC = qc.nfd;
        r.NFKCQC = qc.nfkc;
        r.NFKDQC = qc.nfkd;
    }
    return r;
}

}  // namespace tallix::report
