// Emoji class rules and the sorted report lists.
#include <gtest/gtest.h>

#include "ucd/emoji.hpp"
#include "ucd/registry.hpp"

namespace tallix::ucd::emoji {
namespace {

// Gives the labels a type that compares and prints as a whole in the expectations below.
std::vector<std::string_view> list(const LabelList& l) { return {l.begin(), l.end()}; }

// The report list holds the class, if there is one, together with names such as
// Emoji_Modifier_Base, in byte order. The two can differ: 0x261D has no class but still reports
// Emoji_Modifier_Base, and 0x1F44D reports that name ahead of its class "Standalone".
TEST(Emoji, ClassAndReportProps) {
    using V = std::vector<std::string_view>;
    const struct {
        CodePoint c;
        std::string_view cls;
        V report;
    } cases[] = {
        // Keycap bases have Emoji and Emoji_Component, yet no class.
        {0x0023, "", {}},
        {0x002A, "", {}},
        {0x0030, "", {}},
        {0x0039, "", {}},
        // Emoji without presentation and not a component.
        {0x00A9, "", {}},
        {0x2764, "", {}},
        {0x231A, "Standalone", {"Standalone"}},
        {0x1F44D, "Standalone", {"Emoji_Modifier_Base", "Standalone"}},
        {0x261D, "", {"Emoji_Modifier_Base"}},
        {0x1F3FB, "Composed", {"Composed", "Emoji_Modifier"}},
        {0x1F3FF, "Composed", {"Composed", "Emoji_Modifier"}},
        {0x1F1E6, "Composed", {"Composed", "Regional_Indicator"}},
        {0x1F1FF, "Composed", {"Composed", "Regional_Indicator"}},
        // Presentation is never consulted for components.
        {0x1F9B0, "Composed", {"Composed"}},
        {0x200D, "Components", {"Components"}},
        {0x20E3, "Components", {"Components"}},
        {0xFE0F, "Components", {"Components"}},
        {0xE0020, "Components", {"Components"}},
        {0xE0061, "Components", {"Components"}},
        {0xE007F, "Components", {"Components"}},
        {0xE0080, "", {}},
        {0x0041, "", {}},
        {0x110000, "", {}},
        {-1, "", {}},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(emojiClass(tc.c), tc.cls) << std::hex << tc.c;
        EXPECT_EQ(list(reportProps(tc.c)), tc.report) << std::hex << tc.c;
    }
}

// Queries the properties themselves, not the derived classes: 0x0023 has Emoji and Emoji_Component
// here although its class is empty. 0x1FAFA and 0x1FAFB straddle the end of a presentation range.
TEST(Emoji, Has) {
    EXPECT_TRUE(has(0x0023, "Emoji"));
    EXPECT_TRUE(has(0x0023, "Emoji_Component"));
    EXPECT_FALSE(has(0x0023, "Emoji_Presentation"));
    EXPECT_TRUE(has(0x1F1E6, "Regional_Indicator"));
    EXPECT_TRUE(has(0x1FAFA, "Emoji_Presentation"));
    EXPECT_FALSE(has(0x1FAFB, "Emoji_Presentation"));
    EXPECT_FALSE(has(0x231A, "Extended_Pictographic")) << "not one of the six properties";
    EXPECT_FALSE(has(0x231A, "emoji"));
    EXPECT_FALSE(has(0x231A, ""));
    EXPECT_FALSE(has(-1, "Emoji"));
}

// The histogram counts the labels of the report list, so a code point with two labels raises two
// rows.
TEST(Emoji, Hist) {
    PropertyHistogram h(property(PropertyId::Emoji));
    EXPECT_FALSE(h.map().has_value());
    h.observe(0x41);
    EXPECT_FALSE(h.map().has_value()) << "a code point without labels counts nothing";
    h.observe(0x1F44D);
    h.observe(0x1F44D);
    h.observe(0x1F3FB);
    // Pairs of label and count in display order let a single comparison check both the sorting and
    // the numbers.
    std::vector<std::pair<std::string, std::int64_t>> got;
    for (const Entry& e : sortedEntries(h.map())) {
        got.emplace_back(e.label, e.count);
    }
    // 0x1F44D was seen twice, giving 2 to each of its labels, and 0x1F3FB once. Within equal
    // counts the labels are in byte order.
    const std::vector<std::pair<std::string, std::int64_t>> want = {
        {"Emoji_Modifier_Base", 2}, {"Standalone", 2}, {"Composed", 1}, {"Emoji_Modifier", 1}};
    EXPECT_EQ(got, want);

    PropertyHistogram weighted(property(PropertyId::Emoji));
    weighted.observe(0x1F44D, 2);
    weighted.observe(0x1F3FB);
    // Weight 2 matches two separate calls, and the default weight is 1.
    EXPECT_EQ(weighted.map(), h.map());
}

}  // namespace
}  // namespace tallix::ucd::emoji
