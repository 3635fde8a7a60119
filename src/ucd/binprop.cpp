#include "ucd/binprop.hpp"

#include "ucd/tables/binprop.inc"

namespace tallix::ucd::binprop {
namespace {

constexpr LabelSet kProps{tables::kPropPool, tables::kPropStart};
static_assert(kProps.size() == 32);

// The set of properties of c as bits over kProps (sorted by bytes), from
// the folded table: one search instead of one per property.
std::uint32_t propertySet(CodePoint c) {
    if (!inRange(c)) {
        return 0;
    }
    const std::ptrdiff_t i = searchRanges(tables::kSets, c);
    return i < 0 ? 0 : tables::kSets[static_cast<std::size_t>(i)].label;
}

}  // namespace

bool has(CodePoint c, std::string_view prop) {
    const std::ptrdiff_t i = kProps.find(prop);
    if (i < 0) {
        return false;
    }
    const auto list = static_cast<std::size_t>(i);
    const std::span<const RangeEntry> entries(tables::kLists + tables::kListStart[list],
                                              tables::kListStart[list + 1] - tables::kListStart[list]);
    return searchRanges(entries, c) >= 0;
}

LabelList props(CodePoint c) {
    LabelList out;
    for (std::uint32_t set = propertySet(c); set != 0; set &= set - 1) {
        out.push_back(kProps[static_cast<std::size_t>(__builtin_ctz(set))]);
    }
    return out;
}

void Histogram::observe(CodePoint c, std::int64_t n) {
    for (std::uint32_t set = propertySet(c); set != 0; set &= set - 1) {
        counts_.add(static_cast<std::size_t>(__builtin_ctz(set)), kProps.size(), n);
    }
}

std::optional<Counts> Histogram::map() const { return counts_.map(kProps); }

}  // namespace tallix::ucd::binprop
