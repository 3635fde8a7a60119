// Character names: table names, templates, corrections, control names and
// the code points without a name.
#include <gtest/gtest.h>

#include "ucd/name.hpp"

namespace tallix::ucd::name {
namespace {

TEST(Name, Cases) {
    const struct {
        CodePoint c;
        std::string_view want;
    } cases[] = {
        {0x0020, "SPACE"},
        {0x0041, "LATIN CAPITAL LETTER A"},
        {0xFFFD, "REPLACEMENT CHARACTER"},
        {0xE01EF, "VARIATION SELECTOR-256"},
        // Templates, at the borders of their ranges.
        {0x3400, "CJK UNIFIED IDEOGRAPH-3400"},
        {0x4E00, "CJK UNIFIED IDEOGRAPH-4E00"},
        {0x9FFF, "CJK UNIFIED IDEOGRAPH-9FFF"},
        {0xF900, "CJK COMPATIBILITY IDEOGRAPH-F900"},
        {0x20000, "CJK UNIFIED IDEOGRAPH-20000"},
        {0x18CFF, "KHITAN SMALL SCRIPT CHARACTER-18CFF"},
        {0x18D00, "TANGUT IDEOGRAPH-18D00"},
        {0x3FC3F, "SMALL SEAL CHARACTER-3FC3F"},
        // Hangul syllables come from the table itself.
        {0xAC00, "HANGUL SYLLABLE GA"},
        {0xD7A3, "HANGUL SYLLABLE HIH"},
        // Corrections replace the listed name.
        {0x01A2, "LATIN CAPITAL LETTER GHA"},
        {0x01A3, "LATIN SMALL LETTER GHA"},
        {0x0CDE, "KANNADA LETTER LLLA"},
        {0xFE18, "PRESENTATION FORM FOR VERTICAL RIGHT WHITE LENTICULAR BRACKET"},
        {0x1E89A, "MENDE KIKAKUI SYLLABLE M174 MBOO"},
        // Controls: the first control alias, or the figment where there is none.
        {0x0000, "NULL"},
        {0x0009, "CHARACTER TABULATION"},
        {0x000A, "LINE FEED"},
        {0x001F, "INFORMATION SEPARATOR ONE"},
        {0x007F, "DELETE"},
        {0x0080, "PADDING CHARACTER"},
        {0x0085, "NEXT LINE"},
        {0x0099, "SINGLE GRAPHIC CHARACTER INTRODUCER"},
        {0x009F, "APPLICATION PROGRAM COMMAND"},
    };
    std::string scratch;
    for (const auto& tc : cases) {
        const Lookup got = lookup(tc.c, scratch);
        EXPECT_TRUE(got.found) << std::hex << tc.c;
        EXPECT_EQ(got.label, tc.want) << std::hex << tc.c;
    }
}

TEST(Name, NotFound) {
    std::string scratch;
    // Reserved, private use, surrogates, noncharacters, the reserved code
    // point right after a template range, and values outside the code space.
    for (const CodePoint c : {0x0378, 0xE000, 0xD800, 0xDFFF, 0xFFFE, 0x10FFFF, 0x2A6E0, 0x2FE0, 0x110000, -1}) {
        const Lookup got = lookup(c, scratch);
        EXPECT_FALSE(got.found) << std::hex << c;
        EXPECT_EQ(got.label, "") << std::hex << c;
    }
}

TEST(Name, ScratchIsUsedOnlyForTemplates) {
    std::string scratch = "untouched";
    const Lookup plain = lookup(0x41, scratch);
    EXPECT_EQ(scratch, "untouched");
    EXPECT_NE(plain.label.data(), scratch.data());

    const Lookup first = lookup(0x4E00, scratch);
    EXPECT_EQ(first.label.data(), scratch.data());
    const Lookup second = lookup(0x2A700, scratch);
    EXPECT_EQ(second.label, "CJK UNIFIED IDEOGRAPH-2A700") << "the scratch is rewritten, not appended to";
}

}  // namespace
}  // namespace tallix::ucd::name
