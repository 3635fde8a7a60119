// The single-valued lookups on the code points where tables begin, end,
// leave gaps or fall back to a default, and their long names.
#include <gtest/gtest.h>

#include "ucd/age.hpp"
#include "ucd/registry.hpp"

namespace tallix::ucd {
namespace {

// Turns a failed lookup into visible text, so a row can tell "not found" from a label that was
// found but is empty.
std::string_view labelOr(Lookup l, std::string_view missing = "<none>") { return l.found ? l.label : missing; }

TEST(Lookups, Cases) {
    const struct {
        CodePoint c;
        std::string_view age, category, block, script, width, bidi, numeric;
    } cases[] = {
        {0x0000, "1.1", "Cc", "ASCII", "Zyyy", "N", "BN", "None"},
        {0x0020, "1.1", "Zs", "ASCII", "Zyyy", "Na", "WS", "None"},
        {0x0031, "1.1", "Nd", "ASCII", "Zyyy", "Na", "EN", "Decimal"},
        {0x0041, "1.1", "Lu", "ASCII", "Latn", "Na", "L", "None"},
        {0x007F, "1.1", "Cc", "ASCII", "Zyyy", "N", "BN", "None"},
        {0x0080, "1.1", "Cc", "Latin_1_Sup", "Zyyy", "N", "BN", "None"},
        {0x00A1, "1.1", "Po", "Latin_1_Sup", "Zyyy", "A", "ON", "None"},
        {0x00B2, "1.1", "No", "Latin_1_Sup", "Zyyy", "A", "EN", "Digit"},
        {0x00BC, "1.1", "No", "Latin_1_Sup", "Zyyy", "A", "ON", "Numeric"},
        {0x00E9, "1.1", "Ll", "Latin_1_Sup", "Latn", "A", "L", "None"},
        {0x0300, "1.1", "Mn", "Diacriticals", "Zinh", "A", "NSM", "None"},
        {0x0378, "<none>", "Cn", "Greek", "Zzzz", "N", "L", "None"},
        {0x05CA, "<none>", "Cn", "Hebrew", "Zzzz", "N", "L", "None"},  // reserved: "L", not the file's "R" default
        {0x05D0, "1.1", "Lo", "Hebrew", "Hebr", "N", "R", "None"},
        {0x0660, "1.1", "Nd", "Arabic", "Arab", "N", "AN", "Decimal"},
        {0x20AC, "2.1", "Sc", "Currency_Symbols", "Zyyy", "A", "ET", "None"},
        {0x2FE0, "<none>", "Cn", "NB", "Zzzz", "N", "L", "None"},  // between two blocks
        {0x3000, "1.1", "Zs", "CJK_Symbols", "Zyyy", "F", "WS", "None"},
        {0x3405, "3.0", "Lo", "CJK_Ext_A", "Hani", "W", "L", "Numeric"},
        {0x4E00, "1.1", "Lo", "CJK", "Hani", "W", "L", "Numeric"},
        {0xD800, "2.0", "Cs", "High_Surrogates", "Zzzz", "N", "L", "None"},
        {0xE000, "1.1", "Co", "PUA", "Zzzz", "A", "L", "None"},
        {0xFF61, "1.1", "Po", "Half_And_Full_Forms", "Zyyy", "H", "ON", "None"},
        {0xFFFE, "1.1", "Cn", "Specials", "Zzzz", "N", "BN", "None"},
        // Listed explicitly as "W" by EastAsianWidth.txt of UCD 18.0.0.
        {0x2A6E0, "<none>", "Cn", "NB", "Zzzz", "W", "L", "None"},
        {0x324DF, "17.0", "Lo", "CJK_Ext_J", "Hani", "W", "L", "Numeric"},
        {0xE01EF, "4.0", "Mn", "VS_Sup", "Zinh", "A", "NSM", "None"},
        {0xE01F0, "<none>", "Cn", "NB", "Zzzz", "N", "BN", "None"},
        {0x10FFFD, "2.0", "Co", "Sup_PUA_B", "Zzzz", "A", "L", "None"},
        {0x10FFFF, "2.0", "Cn", "Sup_PUA_B", "Zzzz", "N", "BN", "None"},
    };
    for (const auto& tc : cases) {
        // Names the code point in every failure below, since seven checks share one row.
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << tc.c);
        EXPECT_EQ(labelOr(age::lookup(tc.c)), tc.age);
        EXPECT_EQ(labelOr(ucd::kCategory.lookup(tc.c)), tc.category);
        EXPECT_EQ(labelOr(ucd::kBlock.lookup(tc.c)), tc.block);
        EXPECT_EQ(labelOr(ucd::kScript.lookup(tc.c)), tc.script);
        EXPECT_EQ(labelOr(ucd::kEastAsianWidth.lookup(tc.c)), tc.width);
        EXPECT_EQ(labelOr(ucd::kBidiClass.lookup(tc.c)), tc.bidi);
        EXPECT_EQ(labelOr(ucd::kNumericType.lookup(tc.c)), tc.numeric);
    }
}

// The defaults for reserved code points must stop at the end of the code space: 0x110000 gets no
// "Cn" or "NB", only an empty result.
TEST(Lookups, OutsideTheCodeSpaceIsNotFound) {
    // The lowest int is written as a subtraction because the literal 0x80000000 would have an
    // unsigned type, and the braced list needs a single type.
    for (const CodePoint c : {0x110000, -1, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        SCOPED_TRACE(testing::Message() << std::hex << c);
        for (const Lookup l :
             {age::lookup(c), ucd::kCategory.lookup(c), ucd::kBlock.lookup(c), ucd::kScript.lookup(c),
              ucd::kEastAsianWidth.lookup(c), ucd::kBidiClass.lookup(c), ucd::kNumericType.lookup(c)}) {
            EXPECT_FALSE(l.found);
            // The label must be empty as well, so a caller that prints it without testing found
            // shows nothing.
            EXPECT_EQ(l.label, "");
        }
        EXPECT_FALSE(ucd::isPrintable(c));
    }
}

// 0x41 and 0x5A are both "Lu". Comparing data() compares addresses; comparing the views themselves
// would also pass for equal copies.
TEST(Lookups, LabelIsConstantTableText) {
    // Two lookups of one label hand out the same text, not copies.
    EXPECT_EQ(ucd::kCategory.lookup(0x41).label.data(), ucd::kCategory.lookup(0x5A).label.data());
}

// Covers both the bare long name and the combined form, where "Lu" becomes "Uppercase_Letter
// (Lu)". When the two names are equal the alias is still appended, giving "Adlam (Adlam)".
TEST(LongNames, NameAndLabel) {
    const struct {
        // A pointer, so that one table can hold rows for different properties.
        const SingleProperty* property;
        std::string_view shortAlias, longName;
    } cases[] = {
        {&kCategory, "Lu", "Uppercase_Letter"},
        {&kCategory, "Cn", "Unassigned"},
        {&kCategory, "Zs", "Space_Separator"},
        {&kBlock, "ASCII", "Basic_Latin"},
        {&kBlock, "Latin_1_Sup", "Latin_1_Supplement"},
        {&kBlock, "NB", "No_Block"},
        {&kBlock, "CJK_Ext_J", "CJK_Unified_Ideographs_Extension_J"},
        {&kBlock, "Sup_PUA_A", "Supplementary_Private_Use_Area_A"},
        {&kBlock, "Adlam", "Adlam"},
        {&kScript, "Latn", "Latin"},
        {&kScript, "Zzzz", "Unknown"},
        {&kScript, "Zinh", "Inherited"},
        {&kScript, "Hrkt", "Katakana_Or_Hiragana"},
        {&kScript, "Berf", "Beria_Erfe"},
        {&kScript, "Tols", "Tolong_Siki"},
        {&kEastAsianWidth, "Na", "Narrow"},
        {&kEastAsianWidth, "N", "Neutral"},
        {&kEastAsianWidth, "W", "Wide"},
        {&kBidiClass, "L", "Left_To_Right"},
        {&kBidiClass, "AN", "Arabic_Number"},
        {&kBidiClass, "B", "Paragraph_Separator"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.shortAlias);
        const Lookup name = tc.property->longName(tc.shortAlias);
        EXPECT_TRUE(name.found);
        EXPECT_EQ(name.label, tc.longName);
        EXPECT_EQ(tc.property->withLongName(tc.shortAlias),
                  std::string(tc.longName) + " (" + std::string(tc.shortAlias) + ")");
    }
}

// An alias that is not known is returned unchanged by withLongName, with no parentheses added, so
// text of any origin can pass through it. Matching is exact in case and spacing, and each property
// knows only its own aliases: "Latn" is valid for kScript but not for kCategory or kBlock.
TEST(LongNames, UnknownAliasStaysAsItIs) {
    // Grouping values, long names, other properties' aliases and near misses.
    for (const std::string_view text : {"L", "LC", "", "lu", "Uppercase_Letter", "Latn", "ASCII "}) {
        EXPECT_FALSE(ucd::kCategory.longName(text).found) << text;
        EXPECT_EQ(ucd::kCategory.withLongName(text), text);
    }
    for (const std::string_view text : {"Basic_Latin", "Latn", "ascii"}) {
        EXPECT_FALSE(ucd::kBlock.longName(text).found) << text;
        EXPECT_EQ(ucd::kBlock.withLongName(text), text);
    }
    // The mapping runs one way, from alias to long name; a long name is not accepted as a key.
    EXPECT_FALSE(ucd::kScript.longName("Latin").found);
    EXPECT_FALSE(ucd::kEastAsianWidth.longName("Narrow").found);
    EXPECT_FALSE(ucd::kBidiClass.longName("Left_To_Right").found);
}

// A default label inside the code space is counted like any other, while values outside it are
// dropped whatever their weight.
TEST(PropertyHist, CountsWeightsAndDefaults) {
    PropertyHistogram blocks(property(PropertyId::Block));
    EXPECT_FALSE(blocks.map().has_value());
    blocks.observe(0x110000);
    blocks.observe(-1, 3);
    EXPECT_FALSE(blocks.map().has_value()) << "values outside the code space count nothing";
    blocks.observe(0x41);
    // 0x2FE0 lies between two blocks, so its weight goes to the default "NB".
    blocks.observe(0x2FE0, 4);
    blocks.observe(0x42, 2);
    // "ASCII" gets 1 from 0x41 and 2 from 0x42.
    EXPECT_EQ(blocks.map(), (Counts{{"ASCII", 3}, {"NB", 4}}));

    // Two of the four code points are "Decimal", which puts that row first. "None" and "Numeric"
    // tie at 1 and fall back to byte order, where 'o' comes before 'u'.
    PropertyHistogram types(property(PropertyId::NumericType));
    for (const CodePoint c : {0x31, 0x41, 0xBC, 0x32}) {
        types.observe(c);
    }
    const auto rows = sortedEntries(types.map());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "Decimal");
    EXPECT_EQ(rows[0].count, 2);
    EXPECT_EQ(rows[1].label, "None");
    EXPECT_EQ(rows[2].label, "Numeric");
}

// Of the space separators tested only 0x20 is printable; 0xA0 and 0x3000 are not. Combining marks
// such as 0x300 count as printable, while controls, the soft hyphen 0xAD, line separators,
// surrogates, private use and reserved code points do not.
TEST(IsPrintable, Cases) {
    const struct {
        CodePoint c;
        bool want;
    } cases[] = {
        {0x20, true},    {0x41, true},   {0x300, true},   {0x31, true},    {0x21, true},    {0x24, true},
        {0xFFFD, true},  {0xA0, false},  {0x3000, false}, {0x09, false},   {0x7F, false},   {0xAD, false},
        {0x2028, false}, {0x378, false}, {0xD800, false}, {0xE000, false}, {0xFFFE, false},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(ucd::isPrintable(tc.c), tc.want) << std::hex << tc.c;
    }
}

}  // namespace
}  // namespace tallix::ucd
