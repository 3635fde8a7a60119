// The single-valued properties: one label per code point from a generated
// range table, with the long names of the short aliases where the UCD has
// them. One generic piece serves every such property; the properties
// themselves (kCategory, kBlock, ...) are constant objects over their tables,
// declared and defined by the generated registry (ucd/registry.hpp).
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

// Letters, marks, numbers, punctuation and symbols, and U+0020 SPACE; no
// other space, control, format, surrogate, private-use or unassigned code
// point, and nothing outside 0..0x10FFFF.
bool isPrintable(CodePoint c);

}  // namespace tallix::ucd
