/*
 * Maps code points to block aliases through one range table, and aliases to their long names
 * through a pair of label sets. The tables are constants, so the lookups need no setup.
 */
#include "ucd/block.hpp"

#include "ucd/tables/block.inc"

namespace tallix::ucd::block {
namespace {

constexpr LabelSet kLabels{tables::kLabelPool, tables::kLabelStart};
// The third argument is the label for code points outside the listed ranges.
constexpr PropertyTable kTable{tables::kRanges, kLabels, tables::kDefaultLabel};
constexpr LongNames kLongNames{kLabels, LabelSet{tables::kLongNamePool, tables::kLongNameStart}};

}  // namespace

Lookup Block(CodePoint c) {
    return kTable.lookup(c);
}

Lookup Name(std::string_view shortAlias) {
    return kLongNames.Name(shortAlias);
}

std::string Label(std::string_view shortAlias) {
    return kLongNames.Label(shortAlias);
}

void Hist::Observe(CodePoint c, std::int64_t n) {
    const std::ptrdiff_t i = kTable.indexOf(c);
    if (i >= 0) {
        counts_.add(static_cast<std::size_t>(i), kLabels.size(), n);
    }
}

std::optional<Counts> Hist::Map() const {
    return counts_.map(kLabels);
}

}  // namespace tallix::ucd::block
