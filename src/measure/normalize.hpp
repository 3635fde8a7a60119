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

// Composes `s` in place: the last step of NFC and NFKC, for a text that is
// already decomposed (canonically or for compatibility) and in canonical order.
void composeInPlace(std::vector<CodePoint>& s);

inline std::vector<CodePoint> normalize(std::span<const CodePoint> in, Form f) {
    std::vector<CodePoint> out;
    normalize(in, f, out);
    return out;
}

}  // namespace tallix::measure
