// Quick-check values per form and the summary's verdicts.
#include <gtest/gtest.h>

#include "ucd/norm.hpp"

namespace tallix::ucd::norm {
namespace {

// Reads each value by two routes, all four forms at once and one form at a time, which must agree.
// "M" occurs only in the composed forms, NFC and NFKC. Reserved code points and surrogates are
// found, with "Y" throughout, and 0x2FA1D and 0x2FA1E mark the end of a range.
TEST(QuickCheck, Cases) {
    const struct {
        CodePoint c;
        std::string_view nfc, nfd, nfkc, nfkd;
    } cases[] = {
        {0x0041, "Y", "Y", "Y", "Y"},  {0x0378, "Y", "Y", "Y", "Y"},  {0x00E9, "Y", "N", "Y", "N"},
        {0xAC00, "Y", "N", "Y", "N"},  {0x0300, "M", "Y", "M", "Y"},  {0x1161, "M", "Y", "M", "Y"},
        {0x3099, "M", "Y", "M", "Y"},  {0x00A0, "Y", "Y", "N", "N"},  {0xFB01, "Y", "Y", "N", "N"},
        {0x1E9B, "Y", "N", "N", "N"},  {0x0340, "N", "N", "N", "N"},  {0x2126, "N", "N", "N", "N"},
        {0x2FA1D, "N", "N", "N", "N"}, {0x2FA1E, "Y", "Y", "Y", "Y"}, {0x0304, "M", "Y", "M", "Y"},
        {0x0305, "Y", "Y", "Y", "Y"},  {0xD800, "Y", "Y", "Y", "Y"},  {0x10FFFF, "Y", "Y", "Y", "Y"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << tc.c);
        const QuickChecks checks = norm::all(tc.c);
        EXPECT_TRUE(checks.found);
        EXPECT_EQ(checks.nfc, tc.nfc);
        EXPECT_EQ(checks.nfd, tc.nfd);
        EXPECT_EQ(checks.nfkc, tc.nfkc);
        EXPECT_EQ(checks.nfkd, tc.nfkd);
        EXPECT_EQ(quickCheck(kNfc, tc.c).label, tc.nfc);
        EXPECT_EQ(quickCheck(kNfd, tc.c).label, tc.nfd);
        EXPECT_EQ(quickCheck(kNfkc, tc.c).label, tc.nfkc);
        EXPECT_EQ(quickCheck(kNfkd, tc.c).label, tc.nfkd);
    }
}

// Outside the code space there is no "Y" default: the values are empty and found is false.
TEST(QuickCheck, NotFound) {
    for (const CodePoint c : {0x110000, -1}) {
        const QuickChecks checks = norm::all(c);
        EXPECT_FALSE(checks.found);
        EXPECT_EQ(checks.nfc, "");
        EXPECT_EQ(checks.nfkd, "");
        EXPECT_FALSE(quickCheck(kNfc, c).found);
    }
    // The form is checked separately from the code point: 0x41 is valid, yet 4 and -1 as forms
    // give not found.
    EXPECT_FALSE(quickCheck(4, 0x41).found);
    EXPECT_FALSE(quickCheck(-1, 0x41).found);
}

// Each form keeps its worst value, with "no" beating "maybe" and "maybe" beating "yes". The label
// is "all" if every form is "yes", otherwise it lists the forms that are. With none, it is "maybe"
// if some form is, else "no". So 0x300 alone gives "NFD, NFKD", but after 0xE9 has ruled those two
// out the result is "maybe".
TEST(Summary, Verdicts) {
    using M = std::map<std::string, std::string>;
    const struct {
        std::vector<CodePoint> input;
        std::string_view label;
        // No map at all, rather than an empty one, when no code point inside the code space was
        // observed.
        std::optional<M> map;
    } cases[] = {
        {{}, "", std::nullopt},
        {{0x110000}, "", std::nullopt},
        {{0x61, 0x62, 0x63}, "all", M{{"nfc", "yes"}, {"nfd", "yes"}, {"nfkc", "yes"}, {"nfkd", "yes"}}},
        {{0xE9}, "NFC, NFKC", M{{"nfc", "yes"}, {"nfd", "no"}, {"nfkc", "yes"}, {"nfkd", "no"}}},
        {{0x300}, "NFD, NFKD", M{{"nfc", "maybe"}, {"nfd", "yes"}, {"nfkc", "maybe"}, {"nfkd", "yes"}}},
        {{0xA0}, "NFC, NFD", M{{"nfc", "yes"}, {"nfd", "yes"}, {"nfkc", "no"}, {"nfkd", "no"}}},
        {{0x1E9B}, "NFC", M{{"nfc", "yes"}, {"nfd", "no"}, {"nfkc", "no"}, {"nfkd", "no"}}},
        {{0xE9, 0x300}, "maybe", M{{"nfc", "maybe"}, {"nfd", "no"}, {"nfkc", "maybe"}, {"nfkd", "no"}}},
        {{0x340}, "no", M{{"nfc", "no"}, {"nfd", "no"}, {"nfkc", "no"}, {"nfkd", "no"}}},
        // A later "no" beats an earlier "maybe" in the same form.
        {{0x300, 0x340}, "no", M{{"nfc", "no"}, {"nfd", "no"}, {"nfkc", "no"}, {"nfkd", "no"}}},
        {{0x340, 0x300}, "no", M{{"nfc", "no"}, {"nfd", "no"}, {"nfkc", "no"}, {"nfkd", "no"}}},
        {{0x110000, 0x41}, "all", M{{"nfc", "yes"}, {"nfd", "yes"}, {"nfkc", "yes"}, {"nfkd", "yes"}}},
    };
    for (const auto& tc : cases) {
        // A new Summary for each row, since verdicts accumulate over the calls.
        Summary s;
        for (const CodePoint c : tc.input) {
            s.observe(c);
        }
        EXPECT_EQ(s.label(), tc.label);
        EXPECT_EQ(s.map(), tc.map) << tc.label;
    }
}

// The empty label is the telling check: had 0x41 counted, it would read "all". The second label
// would be the same either way, because 0x41 is "Y" in every form.
TEST(Summary, ZeroWeightAddsNothing) {
    Summary s;
    s.observe(0x41, 0);
    EXPECT_EQ(s.label(), "");
    s.observe(0xE9, 3);
    EXPECT_EQ(s.label(), "NFC, NFKC");
}

}  // namespace
}  // namespace tallix::ucd::norm
