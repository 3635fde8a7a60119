#include "ucd/single.hpp"

#include "ucd/tables/bidi.inc"
#include "ucd/tables/block.inc"
#include "ucd/tables/category.inc"
#include "ucd/tables/eaw.inc"
#include "ucd/tables/numeric.inc"
#include "ucd/tables/script.inc"

namespace tallix::ucd {

constinit const SingleProperty kCategory{
    PropertyTable{category::tables::kRanges, LabelSet{category::tables::kLabelPool, category::tables::kLabelStart}},
    LabelSet{category::tables::kLongNamePool, category::tables::kLongNameStart}};
constinit const SingleProperty kBlock{
    PropertyTable{block::tables::kRanges, LabelSet{block::tables::kLabelPool, block::tables::kLabelStart},
                  block::tables::kDefaultLabel},
    LabelSet{block::tables::kLongNamePool, block::tables::kLongNameStart}};
constinit const SingleProperty kScript{
    PropertyTable{script::tables::kRanges, LabelSet{script::tables::kLabelPool, script::tables::kLabelStart},
                  script::tables::kDefaultLabel},
    LabelSet{script::tables::kLongNamePool, script::tables::kLongNameStart}};
constinit const SingleProperty kEastAsianWidth{
    PropertyTable{eaw::tables::kRanges, LabelSet{eaw::tables::kLabelPool, eaw::tables::kLabelStart},
                  eaw::tables::kDefaultLabel},
    LabelSet{eaw::tables::kLongNamePool, eaw::tables::kLongNameStart}};
constinit const SingleProperty kBidiClass{
    PropertyTable{bidi::tables::kRanges, LabelSet{bidi::tables::kLabelPool, bidi::tables::kLabelStart},
                  bidi::tables::kDefaultLabel},
    LabelSet{bidi::tables::kLongNamePool, bidi::tables::kLongNameStart}};
constinit const SingleProperty kNumericType{
    PropertyTable{numeric::tables::kRanges, LabelSet{numeric::tables::kLabelPool, numeric::tables::kLabelStart},
                  numeric::tables::kDefaultLabel}};

bool isPrintable(CodePoint c) {
    if (c == 0x20) {
        return true;
    }
    const Lookup gc = kCategory.lookup(c);
    if (!gc.found) {
        return false;
    }
    switch (gc.label.front()) {
    case 'L':
    case 'M':
    case 'N':
    case 'P':
    case 'S': return true;
    default: return false;
    }
}

}  // namespace tallix::ucd
