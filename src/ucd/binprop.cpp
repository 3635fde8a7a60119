/*
 * Answers binary properties from two generated forms of the data: propertySet and props search one
 * table of ranges that carry whole bit sets, while has searches only the range list of the
 * property asked for.
 */
#include "ucd/binprop.hpp"

#include "ucd/tables/binprop.inc"

namespace tallix::ucd::binprop {
namespace {

constexpr LabelSet kProps{tables::kPropPool, tables::kPropStart};
// propertySet has one bit per name in a 32-bit word, so a further property needs a wider type.
static_assert(kProps.size() == 32);

}  // namespace

// From the folded table: one search instead of one per property.
std::uint32_t propertySet(CodePoint c) {
    if (!inRange(c)) {
        return 0;
    }
    const std::ptrdiff_t i = searchRanges(tables::kSets, c);
    return i < 0 ? 0 : tables::kSets[static_cast<std::size_t>(i)].label;
}

const LabelSet& propertyLabels() { return kProps; }

bool has(CodePoint c, std::string_view prop) {
    const std::ptrdiff_t i = kProps.find(prop);
    if (i < 0) {
        return false;
    }
    const auto list = static_cast<std::size_t>(i);
    // List i runs from kListStart[i] up to kListStart[i + 1], so the lists must stand in the order
    // of kProps.
    const std::span<const RangeEntry> entries(tables::kLists + tables::kListStart[list],
                                              tables::kListStart[list + 1] - tables::kListStart[list]);
    return searchRanges(entries, c) >= 0;
}

LabelList props(CodePoint c) { return labelList(propertySet(c), kProps); }

}  // namespace tallix::ucd::binprop
