// The four normalization forms, computed in full: decomposition (canonical
// or compatibility, Hangul by the algorithm), canonical ordering, and for
// NFC and NFKC canonical composition of the primary composites.
#pragma once

#include <span>
#include <vector>

#include "measure/kind.hpp"

namespace tallix::measure {

// Appends `in` in form f to `out`.
void normalize(std::span<const CodePoint> in, Form f, std::vector<CodePoint>& out);

inline std::vector<CodePoint> normalize(std::span<const CodePoint> in, Form f) {
    std::vector<CodePoint> out;
    normalize(in, f, out);
    return out;
}

}  // namespace tallix::measure
