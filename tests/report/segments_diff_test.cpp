// The segment writer against the reference of tests/reference: seeded
// random texts (every kind of piece the measures' rules turn on, words of
// many scripts, ASCII alone) through each unit, each code unit width, byte
// offsets that carry into more digits, both widths of ambiguous
// characters, fed in runs of code points and of ASCII bytes of random size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/code_point.hpp"
#include "measure/width.hpp"
#include "reference/generate.hpp"
#include "reference/segments.hpp"
#include "report/segments.hpp"
#include "support/captured.hpp"
#include "text/writer.hpp"

namespace tallix::report {
namespace {

using testing::captured;

struct Feed {
    SegmentUnit unit;
    unsigned unitWidth;
    std::uint64_t start;
    bool ambiguousWide;
};

std::string written(const std::vector<std::uint32_t>& t, const Feed& f, std::mt19937& rng) {
    return captured([&](text::Writer& out) {
        SegmentWriter w(out,
                        {f.unit, f.ambiguousWide ? measure::AmbiguousWidth::Wide : measure::AmbiguousWidth::Narrow});
        w.begin("t.txt", f.unitWidth, f.start);
        const std::vector<CodePoint> cps(t.begin(), t.end());
        for (std::size_t i = 0; i < t.size();) {
            const std::size_t n = std::min<std::size_t>(t.size() - i, 1 + rng() % 300);
            bool ascii = rng() % 3 == 0;
            for (std::size_t k = i; k < i + n; ++k) ascii = ascii && t[k] < 0x80;
            if (ascii) {
                const std::vector<unsigned char> bytes(t.begin() + static_cast<std::ptrdiff_t>(i),
                                                       t.begin() + static_cast<std::ptrdiff_t>(i + n));
                w.ascii(bytes.data(), n);
            } else {
                w.codePoints(cps.data() + i, n);
            }
            i += n;
        }
        w.end();
    });
}

std::vector<std::uint32_t> asciiText(std::mt19937& rng, std::size_t count) {
    static const std::string kPieces[] = {"a", "word", " ", " ", "\n", "\r\n", "\t", "\"", "\\", "3.14", ",", "\x01"};
    std::vector<std::uint32_t> t;
    for (std::size_t k = 0; k < count; ++k) {
        for (const char c : kPieces[rng() % std::size(kPieces)]) t.push_back(static_cast<unsigned char>(c));
    }
    return t;
}

TEST(SegmentWriterDiff, RandomTextsAgainstReference) {
    constexpr SegmentUnit kUnits[] = {SegmentUnit::Graphemes, SegmentUnit::Words, SegmentUnit::Lines};
    constexpr reference::SegmentsOf kRefUnits[] = {reference::SegmentsOf::Graphemes, reference::SegmentsOf::Words,
                                                   reference::SegmentsOf::Lines};
    std::mt19937 rng(1812);
    for (int round = 0; round < 400; ++round) {
        const std::size_t count = 1 + rng() % 400;
        const int which = round % 3;
        const std::vector<std::uint32_t> t = which == 0   ? reference::mixedText(rng, count)
                                             : which == 1 ? reference::wordText(rng, count)
                                                          : asciiText(rng, count);
        for (std::size_t u = 0; u < std::size(kUnits); ++u) {
            constexpr unsigned kWidths[] = {1, 2, 4};
            // Offsets just below a power of ten now and then, so that they
            // carry into more digits.
            const std::uint64_t start = rng() % 4 == 0 ? 99'999'990 + rng() % 10 : rng() % 4;
            const Feed f{kUnits[u], kWidths[rng() % 3], start, rng() % 4 == 0};
            const std::string want =
                reference::referenceSegments(t, kRefUnits[u], "t.txt", f.unitWidth, f.start, f.ambiguousWide);
            const std::string got = written(t, f, rng);
            ASSERT_EQ(got, want) << "round " << round << " unit " << u << " width " << f.unitWidth << " start "
                                 << f.start << (f.ambiguousWide ? " ambiguous wide" : "");
        }
    }
}

}  // namespace
}  // namespace tallix::report
