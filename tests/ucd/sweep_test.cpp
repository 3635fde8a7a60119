// Every code point from 0 to 0x10FFFF once, against the invariants that
// must hold everywhere, and the totals the UCD 18.0.0 data gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "ucd/age.hpp"
#include "ucd/binprop.hpp"
#include "ucd/emoji.hpp"
#include "ucd/name.hpp"
#include "ucd/norm.hpp"
#include "ucd/registry.hpp"

namespace tallix::ucd {
namespace {

// The loops run with <=, so c ends at 0x110000, and CodePoint has to be wide enough to hold that
// value.
constexpr CodePoint kLast = 0x10FFFF;

// Masking with 0xFFFE drops the plane number and the lowest bit, so 0x1FFFE and 0x1FFFF both
// match. Two in each of 17 planes are 34, and the 32 from FDD0 to FDEF bring the set to 66.
bool isNoncharacter(CodePoint c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// c as upper-case hexadecimal with at least four digits.
std::string hex(CodePoint c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
    return buf;
}

// Compares the tables with each other at every code point, then their sums with fixed totals.
// ASSERT leaves the test at the first bad code point, so a broken table gives one message instead
// of up to a million. The totals hold for one version of the data and change with it.
TEST(Sweep, SingleValuedLookups) {
    std::int64_t aged = 0;
    std::int64_t named = 0;
    PropertyHistogram categories(property(PropertyId::Category));
    std::string scratch;
    for (CodePoint c = 0; c <= kLast; ++c) {
        const Lookup gc = ucd::kCategory.lookup(c);
        ASSERT_TRUE(gc.found) << hex(c);
        categories.observe(c);
        const Lookup blk = ucd::kBlock.lookup(c);
        const Lookup sc = ucd::kScript.lookup(c);
        const Lookup ea = ucd::kEastAsianWidth.lookup(c);
        const Lookup bc = ucd::kBidiClass.lookup(c);
        ASSERT_TRUE(blk.found && sc.found && ea.found && bc.found && ucd::kNumericType.lookup(c).found) << hex(c);
        // Every answer, the defaults included, has a long name.
        ASSERT_TRUE(ucd::kCategory.longName(gc.label).found) << hex(c);
        ASSERT_TRUE(ucd::kBlock.longName(blk.label).found) << hex(c);
        ASSERT_TRUE(ucd::kScript.longName(sc.label).found) << hex(c);
        ASSERT_TRUE(ucd::kEastAsianWidth.longName(ea.label).found) << hex(c);
        ASSERT_TRUE(ucd::kBidiClass.longName(bc.label).found) << hex(c);

        // Assigned (has an age) exactly when not reserved; noncharacters
        // are "Cn" and yet have an age.
        const bool hasAge = age::lookup(c).found;
        // U+0041 is "Lu", so the first condition demands an age; U+FDD0 is "Cn", and only the
        // second does.
        ASSERT_EQ(hasAge, gc.label != "Cn" || isNoncharacter(c)) << hex(c);
        aged += hasAge;

        // Names for every graphic, format and control character; none for
        // reserved, private-use, surrogate and noncharacter code points.
        const Lookup nm = name::lookup(c, scratch);
        ASSERT_EQ(nm.found, gc.label != "Cn" && gc.label != "Co" && gc.label != "Cs") << hex(c);
        named += nm.found;
        // Equal data pointers show that the name was composed in scratch rather than taken from
        // elsewhere. Such a name must end in its own code point, as "CJK UNIFIED IDEOGRAPH-4E00"
        // does. The next lookup may overwrite the buffer, so the label is used at once.
        if (nm.label.data() == scratch.data()) {
            std::string suffix(1, '-');
            suffix += hex(c);
            ASSERT_TRUE(nm.label.ends_with(suffix)) << nm.label;
        }

        const char group = gc.label.front();
        // The first letter of the category is its major class. Among the separators only U+0020
        // counts: U+00A0 is "Zs" and must not be printable.
        const bool printable =
            c == 0x20 || group == 'L' || group == 'M' || group == 'N' || group == 'P' || group == 'S';
        ASSERT_EQ(ucd::isPrintable(c), printable) << hex(c);
    }
    // This includes private use, surrogates and the 66 noncharacters, which all have an age;
    // without them 172873 code points remain, the number that must have names.
    EXPECT_EQ(aged, 312455);
    const auto counts = categories.map();
    ASSERT_TRUE(counts.has_value());
    std::int64_t total = 0;
    for (const auto& [label, count] : *counts) {
        total += count;
    }
    EXPECT_EQ(total, kLast + 1);
    // "Cn" is one of the 30, so the histogram has to count default answers too; without them the
    // total would fall short of 1114112.
    EXPECT_EQ(counts->size(), 30u);
    // The assigned code points less private use, surrogates and noncharacters.
    EXPECT_EQ(named, 312455 - 137468 - 2048 - 66);
}

// Checks the combined answer of props() against has(), asked once per name, and the histogram
// against the fixed counts.
TEST(Sweep, BinaryPropertiesAgreeWithTheirLists) {
    // The 32 properties with the number of code points each covers.
    const std::array<std::pair<std::string_view, std::int64_t>, 32> expected = {{
        {"White_Space", 25},
        {"Noncharacter_Code_Point", 66},
        {"Deprecated", 15},
        {"Default_Ignorable_Code_Point", 4174},
        {"Alphabetic", 160254},
        {"Ideographic", 123244},
        {"Unified_Ideograph", 101997},
        {"Math", 2384},
        {"Hex_Digit", 44},
        {"ASCII_Hex_Digit", 22},
        {"Dash", 31},
        {"Quotation_Mark", 30},
        {"Terminal_Punctuation", 293},
        {"Sentence_Terminal", 172},
        {"Variation_Selector", 260},
        {"Join_Control", 2},
        {"Bidi_Control", 12},
        {"ID_Start", 158739},
        {"ID_Continue", 162100},
        {"XID_Start", 158716},
        {"XID_Continue", 162081},
        {"Pattern_Syntax", 2760},
        {"Pattern_White_Space", 11},
        {"Cased", 4797},
        {"Lowercase", 2740},
        {"Uppercase", 2026},
        {"Changes_When_Casefolded", 1582},
        {"Grapheme_Base", 170464},
        {"Grapheme_Extend", 2269},
        {"Soft_Dotted", 54},
        {"Diacritic", 1334},
        {"Extender", 63},
    }};
    std::vector<std::string_view> sortedNames;
    for (const auto& [name, count] : expected) {
        sortedNames.push_back(name);
    }
    // The order is by byte value, so "ASCII_Hex_Digit" comes before "Alphabetic". Because want is
    // filled in this order, it needs no sort of its own, and props() must answer in the same
    // order.
    std::sort(sortedNames.begin(), sortedNames.end());

    PropertyHistogram hist(property(PropertyId::Props));
    std::int64_t most = 0;
    for (CodePoint c = 0; c <= kLast; ++c) {
        const LabelList props = binprop::props(c);
        hist.observe(c);
        // The answer is exactly the properties whose lists cover c, sorted.
        std::vector<std::string_view> want;
        for (const std::string_view name : sortedNames) {
            if (binprop::has(c, name)) {
                want.push_back(name);
            }
        }
        // The form of std::equal with both ends also compares the lengths, so a missing or surplus
        // label fails.
        ASSERT_TRUE(std::equal(props.begin(), props.end(), want.begin(), want.end())) << hex(c);
        ASSERT_EQ(binprop::has(c, "Noncharacter_Code_Point"), isNoncharacter(c)) << hex(c);
        most = std::max<std::int64_t>(most, static_cast<std::int64_t>(props.size()));
    }
    // U+0041 reaches this maximum: it is alphabetic, cased, upper-case, a hexadecimal digit in
    // both senses, and so on.
    EXPECT_EQ(most, 11);
    const auto counts = hist.map();
    ASSERT_TRUE(counts.has_value());
    // The size and the at() calls below together fix the set of labels: at() throws for an absent
    // name, and 32 entries leave no room for an unknown one.
    EXPECT_EQ(counts->size(), 32u);
    for (const auto& [name, covered] : expected) {
        EXPECT_EQ(counts->at(std::string(name)), covered) << name;
    }
}

TEST(Sweep, EmojiClasses) {
    const std::array<std::string_view, 3> reportNames = {"Emoji_Modifier", "Emoji_Modifier_Base", "Regional_Indicator"};
    std::map<std::string, std::int64_t> classes;
    std::map<std::string, std::int64_t> answers;
    std::int64_t emojiWithoutClass = 0;
    for (CodePoint c = 0; c <= kLast; ++c) {
        const std::string_view cls = emoji::emojiClass(c);
        // ReportProps is the class label and the report names that apply, sorted.
        std::vector<std::string_view> want;
        if (!cls.empty()) {
            want.push_back(cls);
            ++classes[std::string(cls)];
        } else if (emoji::has(c, "Emoji")) {
            ++emojiWithoutClass;
        }
        for (const std::string_view name : reportNames) {
            if (emoji::has(c, name)) {
                want.push_back(name);
            }
        }
        // The class was pushed first, but "Standalone" sorts after "Emoji_Modifier_Base", so the
        // list has to be put in order before the comparison.
        std::sort(want.begin(), want.end());
        const LabelList got = emoji::reportProps(c);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end())) << hex(c);
        if (!got.empty()) {
            std::string key;
            for (const std::string_view label : got) {
                // The separator after each label keeps the combinations distinct as map keys.
                key += std::string(label) + ";";
            }
            ++answers[key];
        }
    }
    EXPECT_EQ(classes,
              (std::map<std::string, std::int64_t>{{"Components", 99}, {"Composed", 35}, {"Standalone", 1193}}));
    EXPECT_EQ(emojiWithoutClass, 219);
    // The combinations must add up to the classes above: 1066 + 127 = 1193 standalone, and 26 + 5
    // + 4 = 35 composed. The 9 bases without a class appear only here. Comparing whole maps also
    // rejects an unforeseen combination.
    EXPECT_EQ(answers, (std::map<std::string, std::int64_t>{
                           {"Standalone;", 1066},
                           {"Emoji_Modifier_Base;Standalone;", 127},
                           {"Components;", 99},
                           {"Composed;Regional_Indicator;", 26},
                           {"Emoji_Modifier_Base;", 9},
                           {"Composed;Emoji_Modifier;", 5},
                           {"Composed;", 4},
                       }));
}

TEST(Sweep, QuickChecks) {
    // Code points per form with the value N and with the value M.
    std::array<std::array<std::int64_t, 2>, 4> counts{};
    for (CodePoint c = 0; c <= kLast; ++c) {
        const norm::QuickChecks all = norm::all(c);
        ASSERT_TRUE(all.found) << hex(c);
        const std::array<std::string_view, 4> values = {all.nfc, all.nfd, all.nfkc, all.nfkd};
        for (int form = 0; form < 4; ++form) {
            const std::string_view v = values[static_cast<std::size_t>(form)];
            ASSERT_TRUE(v == "Y" || v == "N" || v == "M") << hex(c);
            // The order of the array above is the numbering of forms that quickCheck() takes: 0 is
            // NFC, 1 NFD, 2 NFKC and 3 NFKD.
            ASSERT_EQ(norm::quickCheck(form, c).label, v) << hex(c);
            counts[static_cast<std::size_t>(form)][0] += v == "N";
            counts[static_cast<std::size_t>(form)][1] += v == "M";
        }
    }
    // Each pair is {N, M}; the decomposed forms have no M. For NFD, 13253 is the 2081 canonical
    // decompositions plus the 11172 Hangul syllables.
    const std::array<std::array<std::int64_t, 2>, 4> want = {{{1120, 132}, {13253, 0}, {5033, 132}, {17154, 0}}};
    EXPECT_EQ(counts, want);
}

}  // namespace
}  // namespace tallix::ucd
