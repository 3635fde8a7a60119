/*
 * Answers East Asian width queries from one constant range table whose entries index a sorted
 * label pool; uncovered code points get the default label, and long names pair with short ones by
 * index.
 */
#include "ucd/eaw.hpp"

#include "ucd/tables/eaw.inc"

namespace tallix::ucd::eaw {
namespace {

constexpr LabelSet kLabels{tables::kLabelPool, tables::kLabelStart};
constexpr PropertyTable kTable{tables::kRanges, kLabels, tables::kDefaultLabel};
constexpr LongNames kLongNames{kLabels, LabelSet{tables::kLongNamePool, tables::kLongNameStart}};

}  // namespace

Lookup Width(CodePoint c) { return kTable.lookup(c); }

Lookup Name(std::string_view shortAlias) { return kLongNames.Name(shortAlias); }

std::string Label(std::string_view shortAlias) { return kLongNames.Label(shortAlias); }

Hist::Hist() : TableHist(kTable) {}

}  // namespace tallix::ucd::eaw
