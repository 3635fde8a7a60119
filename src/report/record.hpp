// Everything reported about one code point, in the form both the JSON
// document and the detail text report print it: the code point, the
// character, and one value per property of the registry shown per
// character. An empty text or set means "not reported".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/code_point.hpp"
#include "ucd/registry.hpp"

namespace tallix::report {

class CharRecord {
public:
    // Fills the record for c in place; its texts may point into it, so a
    // record is filled where it is used and never copied.
    void fill(CodePoint c);

    const std::string& cp() const { return cp_; }                // "U+0041"
    const std::string& character() const { return character_; }  // the character itself, when printable
    // The value of a property that is not a Set, and the bits of one that is.
    std::string_view text(const ucd::Property& p) const { return texts_[ucd::indexOf(p.id)]; }
    std::uint32_t set(const ucd::Property& p) const { return sets_[ucd::indexOf(p.id)]; }

    CharRecord() = default;
    CharRecord(const CharRecord&) = delete;
    CharRecord& operator=(const CharRecord&) = delete;

private:
    std::string cp_;
    std::string character_;
    std::string scratch_;
    std::array<std::string_view, ucd::kPropertyCount> texts_{};
    std::array<std::uint32_t, ucd::kPropertyCount> sets_{};
};

// The UTF-8 text of c when it is printable and not U+FFFD, else "".
std::string printableChar(CodePoint c);

// The labels of a set (bits over `labels`) joined with ", ".
std::string joinLabels(std::uint32_t set, const ucd::LabelSet& labels);

}  // namespace tallix::report
