// The single-valued properties: one label per code point from a generated
// range table, with the long names of the short aliases where the UCD has
// them. One generic piece serves every such property; the properties
// themselves are constant objects over their tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd {

class SingleProperty {
public:
    constexpr SingleProperty(PropertyTable table) : table_(table), longNames_(table.labels(), table.labels()) {}
    constexpr SingleProperty(PropertyTable table, LabelSet longNames)
        : table_(table), longNames_(table.labels(), longNames), hasLongNames_(true) {}

    // The label of c (its short alias where the property has aliases). Only
    // values outside 0..0x10FFFF and code points that the table leaves
    // uncovered, where it has no label for them, are not found.
    constexpr Lookup lookup(CodePoint c) const { return table_.lookup(c); }
    constexpr std::ptrdiff_t indexOf(CodePoint c) const { return table_.indexOf(c); }
    constexpr const LabelSet& labels() const { return table_.labels(); }
    constexpr const PropertyTable& table() const { return table_; }

    constexpr bool hasLongNames() const { return hasLongNames_; }
    // The long alias of a short alias, or not found.
    constexpr Lookup longName(std::string_view shortAlias) const {
        return hasLongNames_ ? longNames_.find(shortAlias) : Lookup{{}, false};
    }
    // "Long_Name (Short)" for a known alias, else the text unchanged.
    std::string withLongName(std::string_view shortAlias) const {
        return hasLongNames_ ? longNames_.withShort(shortAlias) : std::string(shortAlias);
    }

private:
    PropertyTable table_;
    LongNames longNames_;
    bool hasLongNames_ = false;
};

// General_Category as its two-letter short alias ("Lu"); the table covers
// 0..0x10FFFF without a gap.
extern const SingleProperty kCategory;
// Block as its short alias ("ASCII"); code points outside every block are
// "NB" (No_Block).
extern const SingleProperty kBlock;
// Script as its four-letter short alias ("Latn"); code points Scripts.txt
// does not list are "Zzzz" (Unknown).
extern const SingleProperty kScript;
// East_Asian_Width as its short alias ("Na"); unlisted code points are "N".
extern const SingleProperty kEastAsianWidth;
// Bidi_Class as its short alias ("L", "AN"); unlisted code points are "L".
extern const SingleProperty kBidiClass;
// Numeric_Type as its long value: "Decimal", "Digit", "Numeric", or "None"
// for unlisted code points. It has no separate long names.
extern const SingleProperty kNumericType;

// Letters, marks, numbers, punctuation and symbols, and U+0020 SPACE; no
// other space, control, format, surrogate, private-use or unassigned code
// point, and nothing outside 0..0x10FFFF.
bool isPrintable(CodePoint c);

// The histogram of one single-valued property: observe(c, n) counts c's
// label n times (a weight: c occurred n times); map() answers the counts,
// or no map when nothing was counted.
class TableHistogram {
public:
    explicit TableHistogram(const SingleProperty& property) : table_(&property.table()) {}

    void observe(CodePoint c, std::int64_t n = 1) {
        const std::ptrdiff_t i = table_->indexOf(c);
        if (i >= 0) {
            counts_.add(static_cast<std::size_t>(i), table_->labels().size(), n);
        }
    }

    std::optional<Counts> map() const { return counts_.map(table_->labels()); }

private:
    const PropertyTable* table_;
    LabelCounts counts_;
};

}  // namespace tallix::ucd
