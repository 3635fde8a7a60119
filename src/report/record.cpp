#include "report/record.hpp"

#include <cstdint>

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
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto u = static_cast<std::uint32_t>(c);
    int digits = 4;
    while (digits < 8 && (u >> (4 * digits)) != 0) ++digits;
    std::string out = "U+";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kHex[(u >> shift) & 15]);
    return out;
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
