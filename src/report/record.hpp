// Everything reported about one code point, in the form both the JSON
// document and the detail text report print it. An empty text or list means
// "not reported".
#pragma once

#include <string>
#include <string_view>

#include "base/code_point.hpp"
#include "ucd/range.hpp"

namespace tallix::report {

struct CharRecord {
    std::string cp;         // "U+0041"
    std::string character;  // the character itself, when printable
    std::string_view age;   // "ASCII" below U+0080, else "1.1" ...
    std::string name;
    std::string_view category;
    std::string_view block;
    std::string_view script;
    std::string_view width;
    std::string_view bidi;
    std::string_view numeric;
    ucd::LabelList emoji;
    ucd::LabelList props;
    std::string_view nfcQc;
    std::string_view nfdQc;
    std::string_view nfkcQc;
    std::string_view nfkdQc;
};

CharRecord makeRecord(CodePoint c);

// The UTF-8 text of c when it is printable and not U+FFFD, else "".
std::string printableChar(CodePoint c);

// The labels of a list joined with ", ".
std::string joinLabels(const ucd::LabelList& list);

}  // namespace tallix::report
