// The four normalization forms, computed in full: decomposition (canonical
// or compatibility, Hangul by the algorithm), canonical ordering, and for
// NFC and NFKC canonical composition of the primary composites.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "measure/kind.hpp"

namespace tallix::measure {

// Appends `in` in form f to `out`.
void normalize(std::span<const CodePoint> in, Form f, std::vector<CodePoint>& out);

// Composes `s` in place: the last step of NFC and NFKC, for a text that is
// already decomposed (canonically or for compatibility) and in canonical order.
void composeInPlace(std::vector<CodePoint>& s);

// The primary composites of the pairs met lately, so that a text's repeated
// pairs compose without a search of the table.
class CompositionCache {
public:
    // The primary composite of a and b, or -1.
    CodePoint operator()(CodePoint a, CodePoint b);

private:
    struct Entry {
        CodePoint a = -1;
        CodePoint b = -1;
        CodePoint composite = -1;
    };
    static constexpr std::size_t kEntries = 1024;
    std::array<Entry, kEntries> entries_{};
};

// composeInPlace, the pairs looked up through `cache`.
void composeInPlace(std::vector<CodePoint>& s, CompositionCache& cache);

inline std::vector<CodePoint> normalize(std::span<const CodePoint> in, Form f) {
    std::vector<CodePoint> out;
    normalize(in, f, out);
    return out;
}

}  // namespace tallix::measure
