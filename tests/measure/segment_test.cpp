/*
 * Checks the grapheme and word breakers against conformance files, then the word breaker on short
 * hand-written texts. Both turn code points into kinds with kindOf, but the grapheme breaker
 * answers at once for each one, while the word breaker reports segment ends through a callback and
 * needs finish() for what is still pending. Break flags are compared as one entry per position,
 * the end of the text included.
 */
#include <gtest/gtest.h>

#include "conformance.hpp"
#include "measure/grapheme.hpp"
#include "measure/word.hpp"

namespace tallix::measure {
namespace {

using testing::BreakCase;

// The cases of a conformance file kept with the tests; none when it is
// missing, which fails.
std::vector<BreakCase> casesOf(const std::string& name) {
    auto cases = testing::readBreakCases(std::string(TALLIX_TEST_DATA_DIR) + "/" + name);
    EXPECT_TRUE(cases) << name << " not found under " TALLIX_TEST_DATA_DIR;
    // An ASSERT can't be used in a function that returns a value, so a missing file gives an empty
    // list, which then stops the caller at its size check.
    return cases ? *cases : std::vector<BreakCase>{};
}

TEST(GraphemeBreaker, EveryLineOfTheConformanceFile) {
    const auto cases = casesOf("GraphemeBreakTest.txt");
    ASSERT_GT(cases.size(), 800u);
    int failures = 0;
    for (const BreakCase& c : cases) {
        ASSERT_EQ(c.breaks.size(), c.text.size() + 1) << describe(c);
        GraphemeBreaker b;
        std::vector<bool> got;
        for (const CodePoint cp : c.text) got.push_back(b.next(kindOf(cp)));
        // next() only tells of a break before the code point it is given, so the one at the end is
        // added by hand.
        got.push_back(true);
        // The count rises only on a mismatch, and only the first ten are printed.
        if (got != c.breaks && ++failures <= 10) ADD_FAILURE() << describe(c);
    }
    EXPECT_EQ(failures, 0);
}

TEST(WordBreaker, EveryLineOfTheConformanceFile) {
    const auto cases = casesOf("WordBreakTest.txt");
    ASSERT_GT(cases.size(), 1800u);
    int failures = 0;
    for (const BreakCase& c : cases) {
        ASSERT_EQ(c.breaks.size(), c.text.size() + 1) << describe(c);
        WordBreaker b;
        std::vector<bool> got(c.text.size() + 1, false);
        // The callback reports ends only, so the start is marked here.
        got[0] = true;
        auto end = [&](std::uint64_t at, bool) { got[at] = true; };
        for (const CodePoint cp : c.text) b.next(kindOf(cp), end);
        b.finish(end);
        if (got != c.breaks && ++failures <= 10) ADD_FAILURE() << describe(c);
    }
    EXPECT_EQ(failures, 0);
}

// Segments and whether each holds a letter or number.
std::vector<std::pair<std::string, bool>> words(const std::u32string& text) {
    std::vector<std::pair<std::string, bool>> out;
    WordBreaker b;
    std::uint64_t from = 0;
    auto end = [&](std::uint64_t at, bool wordy) {
        std::string s;
        for (std::uint64_t i = from; i < at; ++i) s += static_cast<char>(text[i] < 0x80 ? text[i] : '?');
        out.emplace_back(s, wordy);
        from = at;
    };
    for (const char32_t c : text) b.next(kindOf(static_cast<CodePoint>(c)), end);
    b.finish(end);
    return out;
}

TEST(WordBreaker, SegmentsKnowWhetherTheyHoldALetterOrNumber) {
    using W = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(words(U"can't stop, 3.14"),
              (W{{"can't", true}, {" ", false}, {"stop", true}, {",", false}, {" ", false}, {"3.14", true}}));
    // The first full stop joins e and g; the second has no letter after it, so it stands alone.
    EXPECT_EQ(words(U"e.g.."), (W{{"e.g", true}, {".", false}, {".", false}}));
    // A pending boundary whose deciding character comes after extenders.
    EXPECT_EQ(words(U"a.\u0301\u0301b a.\u0301"), (W{{"a.??b", true}, {" ", false}, {"a", true}, {".?", false}}));
    EXPECT_EQ(words(U"\u0301"), (W{{"?", false}}));
    EXPECT_TRUE(words(U"").empty());
}

}  // namespace
}  // namespace tallix::measure
