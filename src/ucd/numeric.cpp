#include "ucd/numeric.hpp"

#include "ucd/tables/numeric.inc"

namespace tallix::ucd::numeric {
namespace {

constexpr LabelSet kLabels{tables::kLabelPool, tables::kLabelStart};
constexpr PropertyTable kTable{tables::kRanges, kLabels, tables::kDefaultLabel};

}  // namespace

Lookup Type(CodePoint c) {
    return kTable.lookup(c);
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

}  // namespace tallix::ucd::numeric
