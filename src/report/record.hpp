// Everything reported about one code point, in the form both the JSON
// document and the detail text report print it. An empty text or list means
// "not reported".
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "ucd/range.hpp"

namespace tallix::report {

struct charRecord {
    std::string CP;        // "U+0041"
    std::string Char;      // the character itself, when printable
    std::string_view Age;  // "ASCII" below U+0080, else "1.1" ...
    std::string Name;
    std::string_view Category;
    std::string_view Block;
    std::string_view Script;
    std::string_view EAW;
    std::string_view Bidi;
    std::string_view Numeric;
    ucd::LabelList Emoji;
    ucd::LabelList Props;
    std::string_view NFCQC;
    std::string_view NFDQC;
    std::string_view NFKCQC;
    std::string_view NFKDQC;
};

charRecord charFromCodePoint(CodePoint c);

// "U+%04X".
std::string formatCP(CodePoint c);
// The UTF-8 text of c when it is printable and not U+FFFD, else "".
std::string printableChar(CodePoint c);
// The age shown for one character: "ASCII" below U+0080.
ucd::Lookup ageLabel(CodePoint c);

// The list passed through `label` and joined with ", ".
template <class LabelFn>
std::string propListLabels(const ucd::LabelList& list, LabelFn&& label) {
    std::string out;
    bool first = true;
    for (std::string_view item : list) {
        if (!first) out += ", ";
        first = false;
        out += label(item);
    }
    return out;
}

}  // namespace tallix::report
