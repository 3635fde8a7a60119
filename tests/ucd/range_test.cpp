// The shared table shape: the binary search at borders and gaps, the
// histogram's weights and its display order.
#include <gtest/gtest.h>

#include "ucd/range.hpp"

namespace tallix::ucd {
namespace {

// Rows are first, last and label index, with both ends included. They must be in ascending order
// and must not overlap, or the binary search would miss entries. 0x21 to 0x2F and 0x40 are gaps.
constexpr LabeledRange kTable[] = {
    {0x10, 0x1F, 0},
    {0x20, 0x20, 0},  // adjacent, same label: not merged
    {0x30, 0x3F, 1},
    {0x41, 0x41, 2},
};

// The result is the position of the range, not its label: 0x20 gives 1 although its label index is
// 0. A gap or a value beyond either end gives -1.
TEST(SearchRanges, BordersAndGaps) {
    const struct {
        CodePoint c;
        std::ptrdiff_t want;
    } cases[] = {
        {-1, -1},  {0x0F, -1}, {0x10, 0},  {0x1F, 0}, {0x20, 1},  {0x21, -1},       {0x2F, -1},
        {0x30, 2}, {0x3F, 2},  {0x40, -1}, {0x41, 3}, {0x42, -1}, {0x7FFFFFFF, -1}, {-0x7FFFFFFF - 1, -1},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(searchRanges(kTable, tc.c), tc.want) << std::hex << tc.c;
    }
    // An empty table must give -1 without reading an element.
    EXPECT_EQ(searchRanges(std::span<const LabeledRange>(), 0x10), -1);
}

TEST(PropertyTable, UncoveredLabelAndBoundCheck) {
    static constexpr char kPool[] =
        "ABC"
        "gap";
    // Label i runs from kStart[i] up to kStart[i + 1], so four labels need five offsets, and label
    // 3 is bytes 3 to 5, "gap".
    static constexpr std::uint16_t kStart[] = {0, 1, 2, 3, 6};
    // The last argument is the index of the label for code points that no range covers.
    constexpr PropertyTable withDefault{kTable, LabelSet{kPool, kStart}, 3};
    constexpr PropertyTable without{kTable, LabelSet{kPool, kStart}};
    EXPECT_EQ(withDefault.lookup(0x20).label, "A");
    EXPECT_EQ(withDefault.lookup(0x21).label, "gap");
    // The table ends at 0x41, but the default reaches up to 0x10FFFF and no further.
    EXPECT_TRUE(withDefault.lookup(0x10FFFF).found);
    EXPECT_FALSE(withDefault.lookup(0x110000).found);
    EXPECT_FALSE(withDefault.lookup(-1).found);
    EXPECT_FALSE(without.lookup(0x21).found);
    EXPECT_EQ(without.lookup(0x21).label, "");
}

// Higher counts come first, and ties go by the bytes of the label, not by number or alphabet:
// "10.0" precedes "2.0", "ASCII" precedes "Adlam" because 'S' is below 'd', and a prefix precedes
// the longer label.
TEST(SortedEntries, Order) {
    const struct {
        Counts counts;
        std::vector<std::string> want;
    } cases[] = {
        {{{"Lu", 1}, {"Ll", 1}}, {"Ll", "Lu"}},
        {{{"Adlam", 3}, {"ASCII", 3}}, {"ASCII", "Adlam"}},
        {{{"ASCII", 1}, {"2.0", 1}, {"10.0", 1}}, {"10.0", "2.0", "ASCII"}},
        {{{"Lu", 5}, {"Lo", 7}, {"Ll", 7}}, {"Ll", "Lo", "Lu"}},
        {{{"a", 1}, {"ab", 1}, {"b", 2}}, {"b", "a", "ab"}},
        // Bytes compare unsigned: a UTF-8 lead byte sorts after ASCII.
        {{{"\xC3\xA9", 1}, {"z", 1}}, {"z", "\xC3\xA9"}},
    };
    for (const auto& tc : cases) {
        std::vector<std::string> got;
        for (const Entry& e : sortedEntries(tc.counts)) {
            got.push_back(e.label);
            EXPECT_EQ(e.count, tc.counts.at(e.label));
        }
        EXPECT_EQ(got, tc.want);
    }
    EXPECT_TRUE(sortedEntries(std::nullopt).empty());
    EXPECT_TRUE(sortedEntries(Counts{}).empty());
}

TEST(LabelCounts, WeightsAndEmptiness) {
    static constexpr char kPool[] = "ab";
    static constexpr std::uint16_t kStart[] = {0, 1, 2};
    constexpr LabelSet labels{kPool, kStart};
    LabelCounts counts;
    EXPECT_FALSE(counts.map(labels).has_value());
    counts.add(1, 2, 0);  // a weight of zero counts nothing
    EXPECT_FALSE(counts.map(labels).has_value());
    counts.add(1, 2, 5);
    counts.add(1, 2, 1);
    const auto map = counts.map(labels);
    ASSERT_TRUE(map.has_value());
    // 5 + 1 gives 6 for label 1, "b". Label 0 has no count yet and is left out, not listed with
    // zero.
    EXPECT_EQ(*map, (Counts{{"b", 6}}));
    counts.add(0, 2, 1);
    EXPECT_EQ(map->size(), 1u) << "a map handed out does not follow later counts";
}

// The whole label must match: a shortened, lengthened or empty text gives -1, otherwise the result
// is the label's index.
TEST(LabelSet, Find) {
    static constexpr char kPool[] =
        "ASCII"
        "Adlam"
        "Zzzz";
    static constexpr std::uint16_t kStart[] = {0, 5, 10, 14};
    constexpr LabelSet labels{kPool, kStart};
    EXPECT_EQ(labels.find("ASCII"), 0);
    EXPECT_EQ(labels.find("Adlam"), 1);
    EXPECT_EQ(labels.find("Zzzz"), 2);
    EXPECT_EQ(labels.find("ASCI"), -1);
    EXPECT_EQ(labels.find(""), -1);
    EXPECT_EQ(labels.find("Zzzzz"), -1);
}

// Pushes beyond the capacity are dropped, so the size stops at kCapacity after three more calls.
TEST(LabelList, HoldsUpToCapacity) {
    LabelList list;
    EXPECT_TRUE(list.empty());
    for (std::size_t i = 0; i < LabelList::kCapacity + 3; ++i) {
        list.push_back("x");
    }
    EXPECT_EQ(list.size(), LabelList::kCapacity);
}

}  // namespace
}  // namespace tallix::ucd
