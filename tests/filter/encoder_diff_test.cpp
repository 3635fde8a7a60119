// The encoder against the plain one of tests/reference: random texts of
// every length of UTF-8 sequence, with runs of ASCII long and short (eight
// at a time and the ones left over), in runs of every size, in each
// output encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/code_point.hpp"
#include "filter/encoder.hpp"
#include "reference/encode.hpp"
#include "scan/encoding.hpp"

namespace tallix::filter {
namespace {

// A code point of n bytes in UTF-8 (never a surrogate).
std::uint32_t ofLength(std::mt19937& rng, int n) {
    switch (n) {
    case 1: return rng() % 0x80;
    case 2: return 0x80 + rng() % (0x800 - 0x80);
    case 3: {
        const std::uint32_t c = 0x800 + rng() % (0x10000 - 0x800);
        return c >= 0xD800 && c < 0xE000 ? c + 0x800 : c;
    }
    default: return 0x10000 + rng() % (0x110000 - 0x10000);
    }
}

std::vector<std::uint32_t> randomText(std::mt19937& rng) {
    std::vector<std::uint32_t> t;
    const std::size_t pieces = 1 + rng() % 60;
    for (std::size_t i = 0; i < pieces; ++i) {
        if (rng() % 2 == 0) {
            // A run of ASCII, up to a few blocks of eight.
            for (std::size_t k = rng() % 40; k > 0; --k) t.push_back(ofLength(rng, 1));
        } else {
            // Code points of any length, the edges of each length among them.
            for (std::size_t k = rng() % 12; k > 0; --k) {
                static constexpr std::uint32_t kEdges[] = {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF};
                t.push_back(rng() % 8 == 0 ? kEdges[rng() % 7] : ofLength(rng, 1 + static_cast<int>(rng() % 4)));
            }
        }
    }
    return t;
}

TEST(EncoderDiff, RandomTextsAgainstReference) {
    const struct {
        scan::Encoding encoding;
        reference::Utf utf;
    } encodings[] = {
        {scan::Encoding::Utf8, reference::Utf::Eight},          {scan::Encoding::Utf16Le, reference::Utf::SixteenLe},
        {scan::Encoding::Utf16Be, reference::Utf::SixteenBe},   {scan::Encoding::Utf32Le, reference::Utf::ThirtyTwoLe},
        {scan::Encoding::Utf32Be, reference::Utf::ThirtyTwoBe},
    };
    std::mt19937 rng(20261218);
    for (int round = 0; round < 3000; ++round) {
        const std::vector<std::uint32_t> text = randomText(rng);
        std::vector<CodePoint> cps(text.begin(), text.end());
        for (const auto& e : encodings) {
            StringSink sink;
            Encoder encoder(sink, e.encoding);
            // In runs of random sizes, ASCII runs as bytes now and then.
            for (std::size_t i = 0; i < cps.size();) {
                const std::size_t n = std::min<std::size_t>(cps.size() - i, 1 + rng() % 30);
                bool ascii = rng() % 4 == 0;
                for (std::size_t k = i; k < i + n; ++k) ascii = ascii && text[k] < 0x80;
                if (ascii) {
                    const std::string bytes(text.begin() + static_cast<std::ptrdiff_t>(i),
                                            text.begin() + static_cast<std::ptrdiff_t>(i + n));
                    encoder.ascii(reinterpret_cast<const unsigned char*>(bytes.data()), n);
                } else {
                    encoder.codePoints(cps.data() + i, n);
                }
                i += n;
            }
            encoder.finish();
            ASSERT_EQ(sink.text, reference::encode(text, e.utf)) << scan::label(e.encoding) << " round " << round;
        }
    }
}

// A run longer than a block goes out whole, in order.
TEST(EncoderDiff, LongerThanABlock) {
    std::mt19937 rng(7);
    std::vector<std::uint32_t> text;
    for (std::size_t i = 0; i < 3 * Encoder::kBlock; ++i)
        text.push_back(ofLength(rng, 1 + static_cast<int>(rng() % 4)));
    const std::vector<CodePoint> cps(text.begin(), text.end());
    StringSink sink;
    Encoder encoder(sink);
    encoder.codePoints(cps.data(), cps.size());
    encoder.finish();
    EXPECT_EQ(sink.text, reference::encode(text, reference::Utf::Eight));
}

}  // namespace
}  // namespace tallix::filter
