// The age tracker, the age parser and the age histogram.
#include <gtest/gtest.h>

#include "ucd/age.hpp"
#include "ucd/registry.hpp"

namespace tallix::ucd::age {
namespace {

// Each row feeds its code points in order to a new Tracker, then checks both tallies and the
// highest version seen. The version stays empty until an assigned code point arrives. Code points
// with an age count as assigned even when they are surrogates or noncharacters, while 0x110000 and
// -1 count as unassigned.
TEST(Max, Cases) {
    const struct {
        std::vector<CodePoint> input;
        std::int64_t assigned, unassigned;
        std::string_view version;
    } cases[] = {
        {{}, 0, 0, ""},
        {{0x41}, 1, 0, "ASCII"},
        {{0x378}, 0, 1, ""},
        {{0x41, 0x378, 0x42}, 2, 1, "ASCII"},
        {{0x80}, 1, 0, "1.1"},  // a C1 control goes beyond ASCII
        {{0xFFFE, 0xE000, 0xD800}, 3, 0, "2.0"},
        {{0x20AC, 0x41}, 2, 0, "2.1"},
        {{0x1F923, 0x1F600}, 2, 0, "9.0"},  // 9.0 then 6.1: the older one leaves it
        {{0x1F600, 0x1F923}, 2, 0, "9.0"},
        {{0x20BF, 0x1F923}, 2, 0, "10.0"},  // numeric, not byte, comparison
        {{0x1F923, 0x20BF}, 2, 0, "10.0"},
        {{0x110000, -1}, 0, 2, ""},
    };
    for (const auto& tc : cases) {
        Tracker m;
        for (const CodePoint c : tc.input) {
            m.observe(c);
        }
        EXPECT_EQ(m.assigned(), tc.assigned);
        EXPECT_EQ(m.unassigned(), tc.unassigned);
        EXPECT_EQ(m.version(), tc.version);
    }
}

// The second argument adds to a tally as that many single calls would. Were the zero weight of
// 0xE9 not ignored, the version would move from "ASCII" to "1.1".
TEST(Max, Weights) {
    Tracker m;
    m.observe(0x41, 5);
    m.observe(0x378, 3);
    m.observe(0xE9, 0);  // a weight of zero accounts for nothing
    EXPECT_EQ(m.assigned(), 5);
    EXPECT_EQ(m.unassigned(), 3);
    EXPECT_EQ(m.version(), "ASCII");
}

// Signs and leading zeros are accepted, and digits are read as decimal, so "007.08" gives 7 and 8.
TEST(ParseAge, Cases) {
    const struct {
        std::string_view label;
        std::int64_t major, minor;
    } good[] = {{"1.1", 1, 1}, {"10.0", 10, 0}, {"18.0", 18, 0}, {"+1.-2", 1, -2}, {"007.08", 7, 8}};
    for (const auto& tc : good) {
        const auto got = parseAge(tc.label);
        // ASSERT, not EXPECT, because the next lines dereference the result.
        ASSERT_TRUE(got.has_value()) << tc.label;
        EXPECT_EQ(got->first, tc.major);
        EXPECT_EQ(got->second, tc.minor);
    }
    const struct {
        std::string_view label;
        std::string_view message;
    } bad[] = {
        {"", R"(bad age "")"},           {"1", R"(bad age "1")"},       {"1.2.3", R"(bad age "1.2.3")"},
        {"ASCII", R"(bad age "ASCII")"}, {"a\"b", R"(bad age "a\"b")"},
    };
    for (const auto& tc : bad) {
        const auto got = parseAge(tc.label);
        ASSERT_FALSE(got.has_value()) << tc.label;
        EXPECT_EQ(got.error().text(), tc.message);
    }
    // Both parts must be complete numbers with nothing around them. The last label has too many
    // digits for a 64-bit integer and must fail, not wrap.
    for (const std::string_view label :
         {"1.", ".1", "x.1", "1.1x", " 1.1", "+-1.0", "1.++1", "99999999999999999999.0"}) {
        EXPECT_FALSE(parseAge(label).has_value()) << label;
    }
}

TEST(AgeHist, AsciiLabelAndOrder) {
    PropertyHistogram h(property(PropertyId::Age));
    EXPECT_FALSE(h.map().has_value());
    h.observe(0x378);
    EXPECT_FALSE(h.map().has_value()) << "unassigned code points count nothing";
    h.observe(0x41);
    h.observe(0xE9);
    h.observe(0x7F, 2);
    h.observe(0x80);
    // 0x7F is the last code point labelled "ASCII", so 1 + 2 gives 3, while 0xE9 and 0x80 share
    // "1.1".
    EXPECT_EQ(h.map(), (Counts{{"ASCII", 3}, {"1.1", 2}}));

    PropertyHistogram tie(property(PropertyId::Age));
    tie.observe(0x41);
    tie.observe(0xE9);
    // With equal counts, rows follow the bytes of their labels, and '1' sorts before 'A'.
    const auto rows = sortedEntries(tie.map());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "1.1");
    EXPECT_EQ(rows[1].label, "ASCII");
}

}  // namespace
}  // namespace tallix::ucd::age
