/*
 * Checks the way from code points to output bytes: exact encodings, normalization to NFC, and
 * stripping by class. The encoder tests feed an Encoder in several calls and read its StringSink
 * after finish(). The filter tests hand a text, a set of classes and a run size to failedProperty,
 * where an empty string means that every property held.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "filter/encoder.hpp"
#include "filter/filter.hpp"
#include "filter/properties.hpp"
#include "measure/normalize.hpp"

namespace tallix::filter {
namespace {

using testing::Text;

TEST(Encoder, EveryEncoding) {
    // One code point for each length of UTF-8 sequence, from one byte to four; the last needs a
    // surrogate pair in UTF-16.
    const Text text{0x41, 0xE9, 0x20AC, 0x1F600};
    const struct {
        scan::Encoding encoding;
        std::string bytes;
    } cases[] = {
        {scan::Encoding::Utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {scan::Encoding::Utf16Le, std::string("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10)},
        {scan::Encoding::Utf16Be, std::string("\0A\0\xE9\x20\xAC\xD8\x3D\xDE\x00", 10)},
        {scan::Encoding::Utf32Le, std::string("A\0\0\0\xE9\0\0\0\xAC\x20\0\0\x00\xF6\x01\0", 16)},
        {scan::Encoding::Utf32Be, std::string("\0\0\0A\0\0\0\xE9\0\0\x20\xAC\0\x01\xF6\x00", 16)},
    };
    for (const auto& c : cases) {
        StringSink sink;
        Encoder encoder(sink, c.encoding);
        // The text goes in as two runs and then a run of ASCII bytes, so order must hold across
        // calls and across both ways in.
        encoder.codePoints(text.data(), 2);
        const unsigned char a = 'A';
        encoder.codePoints(text.data() + 2, 2);
        encoder.ascii(&a, 1);
        encoder.finish();
        // The last "A" repeats the first unit of the text, so the expected tail is cut from the
        // front of `bytes`: "A\0" in UTF-16LE.
        EXPECT_EQ(sink.text, c.bytes + c.bytes.substr(0, scan::unitWidth(c.encoding))) << scan::label(c.encoding);
    }
}

TEST(Filter, NormalizeToUtf8) {
    // The "x" already there must survive: the result is appended.
    std::string out = "x";
    normalizeToUtf8(Text{'e', 0x301, 0x1100, 0x1161}, measure::Form::NFC, out);
    EXPECT_EQ(out, "x\xC3\xA9\xEA\xB0\x80");
}

// A segment of more marks than the limit is written in parts; the text
// before and after it comes out whole.
TEST(Filter, LongRunOfMarks) {
    Text text{'a'};
    for (std::size_t i = 0; i < Normalizer::kSegmentLimit + 10; ++i) text.push_back(0x301);
    text.push_back('b');
    const Text out = testing::normalized(text, measure::Form::NFC);
    // Only the first mark composes, with "a" to U+00E1, so exactly one code point goes and none is
    // lost where the run is cut.
    ASSERT_EQ(out.size(), text.size() - 1);
    EXPECT_EQ(out.front(), 0xE1);
    EXPECT_EQ(out.back(), 'b');
}

// Seeded random texts, cut into runs of every size, hold every property.
TEST(Filter, PropertiesOnRandomTexts) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(7);
    const check::ClassSet strips[] = {
        check::kDefaultClasses, check::bit(check::Class::Invisible),
        static_cast<check::ClassSet>(check::kAllClasses & ~check::bit(check::Class::Nfc)),
        static_cast<check::ClassSet>(check::kDefaultClasses & ~check::bit(check::Class::Confusable))};
    for (int round = 0; round < 800; ++round) {
        std::vector<std::uint8_t> bytes(3 * (rng() % 60));
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng());
        const Text x = testing::textFrom(bytes.data(), bytes.size());
        const std::size_t step = 1 + rng() % 9;
        const std::string failed = testing::failedProperty(x, strips[round % 4], step);
        EXPECT_EQ(failed, "") << "round " << round;
        if (!failed.empty()) break;
    }
}

// Texts the check judges in context: each kept or cut as a whole check run
// finds, whatever the runs.
TEST(Filter, StripInContext) {
    const Text texts[] = {
        {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, ' ', 0x2764, 0xFE0F, ' ', 0x645, 0x6CC, 0x200C, 0x62E, '\n'},
        {'/', '*', 0x202E, ' ', 0x2066, 'x', 0x2069, 0x2066, '*', '/', '\n', 'z', 0x200B, 'e', 0xA0, '\n'},
        {'p', 0x430, 'y', 'p', 'a', 'l', ' ', 0x41F, 0x440, 0x438, 'v', 0x435, 0x442, 0x200D, 'x'},
    };
    for (const Text& x : texts) {
        // A step of 1 parts every sequence; 100 is longer than each text, which then goes in
        // whole.
        for (std::size_t step : {1u, 2u, 3u, 5u, 100u}) {
            EXPECT_EQ(testing::failedProperty(x, check::kDefaultClasses, step), "");
            EXPECT_EQ(testing::failedProperty(x, check::kAllClasses & ~check::bit(check::Class::Nfc), step), "");
        }
    }
}

}  // namespace
}  // namespace tallix::filter
