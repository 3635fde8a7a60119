/*
 * Looks up general categories in a range table, translates their aliases, and derives from the
 * category whether a character may be shown as itself.
 */
#include "ucd/category.hpp"

#include "ucd/tables/category.inc"

namespace tallix::ucd::category {
namespace {

constexpr LabelSet kLabels{tables::kLabelPool, tables::kLabelStart};
constexpr PropertyTable kTable{tables::kRanges, kLabels};
constexpr LongNames kLongNames{kLabels, LabelSet{tables::kLongNamePool, tables::kLongNameStart}};

}  // namespace

Lookup Category(CodePoint c) { return kTable.lookup(c); }

Lookup Name(std::string_view shortAlias) { return kLongNames.Name(shortAlias); }

std::string Label(std::string_view shortAlias) { return kLongNames.Label(shortAlias); }

bool IsPrintable(CodePoint c) {
    // The space has category Zs, which the switch below would refuse.
    if (c == 0x20) {
        return true;
    }
    const Lookup gc = Category(c);
    if (!gc.found) {
        return false;
    }
    // The first letter is the major class: Nd, Nl and No all pass as N, while Cf and Zs reach the
    // default.
    switch (gc.label.front()) {
    case 'L':
    case 'M':
    case 'N':
    case 'P':
    case 'S': return true;
    default: return false;
    }
}

Hist::Hist() : TableHist(kTable) {}

}  // namespace tallix::ucd::category
