/*
 * Answers numeric type queries from one constant range table, with a default label for code points
 * no range covers.
 */
#include "ucd/numeric.hpp"

#include "ucd/tables/numeric.inc"

namespace tallix::ucd::numeric {
namespace {

constexpr LabelSet kLabels{tables::kLabelPool, tables::kLabelStart};
constexpr PropertyTable kTable{tables::kRanges, kLabels, tables::kDefaultLabel};

}  // namespace

Lookup Type(CodePoint c) { return kTable.lookup(c); }

Hist::Hist() : TableHist(kTable) {}

}  // namespace tallix::ucd::numeric
