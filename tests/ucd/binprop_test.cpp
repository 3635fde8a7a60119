// Binary properties: the sorted name lists and their histogram.
#include <gtest/gtest.h>

#include "ucd/binprop.hpp"
#include "ucd/registry.hpp"

namespace tallix::ucd::binprop {
namespace {

using V = std::vector<std::string_view>;

// Copies the views into a vector, so that one EXPECT_EQ compares the names, their order and their
// number.
V list(const LabelList& l) { return {l.begin(), l.end()}; }

// The lists are compared whole, so an extra, missing or misplaced name fails the row. Reserved,
// surrogate, private-use and out-of-range values all give an empty list here.
TEST(BinpropProps, Cases) {
    const struct {
        CodePoint c;
        V want;
    } cases[] = {
        {0x0041,
         {"ASCII_Hex_Digit", "Alphabetic", "Cased", "Changes_When_Casefolded", "Grapheme_Base", "Hex_Digit",
          "ID_Continue", "ID_Start", "Uppercase", "XID_Continue", "XID_Start"}},
        {0x0020, {"Grapheme_Base", "Pattern_White_Space", "White_Space"}},
        {0x0069,
         {"Alphabetic", "Cased", "Grapheme_Base", "ID_Continue", "ID_Start", "Lowercase", "Soft_Dotted", "XID_Continue",
          "XID_Start"}},
        {0x0300, {"Diacritic", "Grapheme_Extend", "ID_Continue", "XID_Continue"}},
        {0x200D, {"Default_Ignorable_Code_Point", "ID_Continue", "Join_Control", "XID_Continue"}},
        {0x4E00,
         {"Alphabetic", "Grapheme_Base", "ID_Continue", "ID_Start", "Ideographic", "Unified_Ideograph", "XID_Continue",
          "XID_Start"}},
        {0xE0001, {"Default_Ignorable_Code_Point", "Deprecated"}},
        {0xFFFE, {"Noncharacter_Code_Point"}},
        {0x10FFFF, {"Noncharacter_Code_Point"}},
        {0x2028, {"Pattern_White_Space", "White_Space"}},
        {0x2029, {"Pattern_White_Space", "White_Space"}},
        {0x0378, {}},
        {0xD800, {}},
        {0xE000, {}},
        {0x110000, {}},
        {-1, {}},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(list(props(tc.c)), tc.want) << std::hex << tc.c;
    }
}

// Names match exactly, including case. The pairs 0x3000/0x3001 and 0x3FC3F/0x3FC40 sit on either
// side of a range's end, where an off-by-one in the search would show.
TEST(BinpropHas, KnownAndUnknownNames) {
    EXPECT_TRUE(has(0x0009, "White_Space"));
    EXPECT_TRUE(has(0x3000, "White_Space"));
    EXPECT_FALSE(has(0x3001, "White_Space"));
    EXPECT_TRUE(has(0x3FC3F, "Alphabetic"));
    EXPECT_FALSE(has(0x3FC40, "Alphabetic"));
    EXPECT_FALSE(has(0x0041, "InCB")) << "a property of the files that is not one of the 32";
    EXPECT_FALSE(has(0x0041, "Emoji"));
    EXPECT_FALSE(has(0x0041, "alphabetic"));
    EXPECT_FALSE(has(-1, "Alphabetic"));
}

// One code point adds to every name it has, so the counts sum to more than the code points
// observed.
TEST(BinpropHist, CountsEveryName) {
    PropertyHistogram h(property(PropertyId::Props));
    EXPECT_FALSE(h.map().has_value());
    h.observe(0x0378);
    EXPECT_FALSE(h.map().has_value());
    h.observe(0x41);
    h.observe(0x41);
    h.observe(0x20);
    const auto rows = sortedEntries(h.map());
    // 0x41 has 11 names and 0x20 has 3, with Grapheme_Base in both: 11 + 3 - 1 = 13.
    ASSERT_EQ(rows.size(), 13u);
    // Two from 0x41 and one from 0x20 make 3, the highest count. The ten other names of 0x41
    // follow with 2 each, in byte order, then the two left from 0x20.
    EXPECT_EQ(rows[0].label, "Grapheme_Base");
    EXPECT_EQ(rows[0].count, 3);
    EXPECT_EQ(rows[1].label, "ASCII_Hex_Digit");
    EXPECT_EQ(rows[10].label, "XID_Start");
    for (std::size_t i = 1; i <= 10; ++i) {
        EXPECT_EQ(rows[i].count, 2) << rows[i].label;
    }
    EXPECT_EQ(rows[11].label, "Pattern_White_Space");
    EXPECT_EQ(rows[11].count, 1);
    EXPECT_EQ(rows[12].label, "White_Space");

    PropertyHistogram weighted(property(PropertyId::Props));
    weighted.observe(0x41, 2);
    weighted.observe(0x20, 1);
    // A weight of 2 must equal two calls. The earlier 0x0378 left no trace in h, so the maps can
    // be equal.
    EXPECT_EQ(weighted.map(), h.map());
}

}  // namespace
}  // namespace tallix::ucd::binprop
