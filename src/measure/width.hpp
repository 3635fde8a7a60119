// The display width rule of one code point: the columns its kind gives it,
// and the one choice a reader makes, how wide East Asian Ambiguous
// characters are drawn (one column in most terminals, two in terminals set
// up for CJK text). The measures and any other count of columns take their
// widths here.
#pragma once

#include <cstdint>

#include "base/code_point.hpp"
#include "measure/kind.hpp"

namespace tallix::measure {

enum class AmbiguousWidth : std::uint8_t { Narrow, Wide };

// Whether c is East Asian Ambiguous (East_Asian_Width=A).
bool isAmbiguous(CodePoint c);

// The columns of c, of kind k, when it starts a cluster: the kind's width,
// but two for an Ambiguous character of one column when they are drawn wide.
// Controls, marks and other characters of no column stay at none.
inline std::uint8_t columns(const Kind& k, CodePoint c, AmbiguousWidth ambiguous) {
    if (ambiguous == AmbiguousWidth::Wide && k.width == 1 && c >= 0xA1 && isAmbiguous(c)) return 2;
    return k.width;
}

}  // namespace tallix::measure
