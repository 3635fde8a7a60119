#include <gtest/gtest.h>

#include <string>

#include "measure/measures.hpp"
#include "support/levels.hpp"
#include "text/utf8.hpp"

namespace tallix::measure {
namespace {

MeasureResult measure(std::u32string_view text, std::string_view name = "t",
                      AmbiguousWidth ambiguous = AmbiguousWidth::Narrow) {
    Measures m(ambiguous);
    for (const char32_t c : text) m.add(static_cast<CodePoint>(c));
    return m.finishInput(name, 0);
}

struct Case {
    std::u32string text;
    std::uint64_t graphemes, words, lines, widest, width;
};

TEST(Measures, CountsPerMeasure) {
    const Case cases[] = {
        {U"", 0, 0, 0, 0, 0},
        {U"hello world\n", 12, 2, 1, 11, 11},
        {U"a\r\nb\rc\n\nd", 8, 4, 5, 1, 4},  // CR LF is one end, a lone CR another; the last line counts
        {U"e\u0301\u0301", 1, 1, 1, 1, 1},
        {U"\U0001F44D\U0001F3FD ok", 4, 1, 1, 5, 5},  // emoji with a skin tone: one cluster, two columns
        {U"\U0001F1EF\U0001F1F5\u2764\uFE0F1\uFE0F\u20E3", 3, 1, 1, 6, 6},  // flag, emoji presentation, keycap
        {U"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1, 0, 1, 2, 2},     // a ZWJ family
        {U"\u65E5\u672C\uFF21", 3, 3, 1, 6, 6},                             // wide and fullwidth
        {U"\u0915\u094D\u0937", 1, 1, 1, 1, 1},                             // a conjunct
        {U"a\tb\t\tc", 6, 3, 1, 25, 25},                                    // tabs stop at multiples of 8
        {U"\u200B\u0301\x01", 3, 0, 1, 0, 0},                               // nothing visible
        {U"can't 3.14 e.g.", 15, 3, 1, 15, 15},
        {U"\u00E9t\u00E9\n\u1100\u1161", 5, 2, 2, 3, 5},  // conjoining jamo: one wide cluster
    };
    for (const Case& c : cases) {
        const MeasureResult r = measure(c.text);
        std::string where;
        for (const char32_t ch : c.text) text::appendUtf8(where, static_cast<CodePoint>(ch));
        EXPECT_EQ(r.codePoints, c.text.size()) << where;
        EXPECT_EQ(r.graphemes, c.graphemes) << where;
        EXPECT_EQ(r.words, c.words) << where;
        EXPECT_EQ(r.lines, c.lines) << where;
        EXPECT_EQ(r.widestLine, c.widest) << where;
        EXPECT_EQ(r.width, c.width) << where;
    }
}

// East Asian Ambiguous characters take two columns when drawn wide, as the
// first character of a cluster only; what takes no column stays at none.
TEST(Measures, AmbiguousWidth) {
    const struct {
        std::u32string text;
        std::uint64_t narrow, wide;  // width
    } cases[] = {
        {U"\u00B1\u2192", 2, 4},                // plus-minus, arrow
        {U"caf\u00E9", 4, 5},                   // a precomposed letter
        {U"cafe\u0301", 4, 4},                  // an Ambiguous mark joins its cluster
        {U"\u00B1\u0301", 1, 2},                // a cluster that starts Ambiguous
        {U"\u03A9\t.", 9, 9},                   // a tab stop stays where it is
        {U"\u4E00\uFF21x", 5, 5},               // wide and narrow characters are as they were
        {U"\u00B1\n\u00B1\u00B1", 3, 6},        // lines: widest 2 narrow, 4 wide
        {U"\U0001F1EF\U0001F1F5\u00A1", 3, 4},  // a flag, then an inverted exclamation mark
    };
    for (const auto& c : cases) {
        std::string where;
        for (const char32_t ch : c.text) text::appendUtf8(where, static_cast<CodePoint>(ch));
        EXPECT_EQ(measure(c.text).width, c.narrow) << where;
        EXPECT_EQ(measure(c.text, "t", AmbiguousWidth::Wide).width, c.wide) << where;
    }
    EXPECT_EQ(measure(U"\u00B1\n\u00B1\u00B1", "t", AmbiguousWidth::Wide).widestLine, 4u);
    // The rule itself, as other counts of columns use it.
    const Kind& plusMinus = kindOf(0xB1);
    EXPECT_EQ(columns(plusMinus, 0xB1, AmbiguousWidth::Narrow), 1);
    EXPECT_EQ(columns(plusMinus, 0xB1, AmbiguousWidth::Wide), 2);
    EXPECT_EQ(columns(kindOf(0x0301), 0x0301, AmbiguousWidth::Wide), 0);
    EXPECT_EQ(columns(kindOf('a'), 'a', AmbiguousWidth::Wide), 1);
    EXPECT_TRUE(isAmbiguous(0x2192));
    EXPECT_FALSE(isAmbiguous(0x4E00));
}

TEST(Measures, NormalizationPositions) {
    const MeasureResult r = measure(U"ok\r\nx cafe\u0301 \u212B", "f.txt");
    EXPECT_EQ(r.forms[0].verdict, Verdict::No);
    EXPECT_EQ(r.forms[0].position(), "f.txt:2:6");  // the e that takes the accent
    EXPECT_EQ(r.forms[1].position(), "f.txt:2:9");  // the first character NFD changes
    EXPECT_EQ(measure(U"caf\u00E9\n").forms[0].verdict, Verdict::Yes);
}

// Results of pieces add up to the result of the whole when the pieces end
// where a line ends; nothing carries from one input into the next.
TEST(Measures, MergeAddsUpInInputOrder) {
    MeasureResult a = measure(U"one two\n\u00E9\n", "a");
    const MeasureResult b = measure(U"three e\u0301\n", "b");
    a.merge(b);
    const MeasureResult whole = measure(U"one two\n\u00E9\nthree e\u0301\n");
    EXPECT_EQ(a.codePoints, whole.codePoints);
    EXPECT_EQ(a.graphemes, whole.graphemes);
    EXPECT_EQ(a.words, whole.words);
    EXPECT_EQ(a.lines, whole.lines);
    EXPECT_EQ(a.widestLine, whole.widestLine);
    EXPECT_EQ(a.width, whole.width);
    EXPECT_EQ(a.forms[0].position(), "b:1:7");
    EXPECT_EQ(a.forms[1].position(), "a:2:1");
    // A cluster never spans inputs: a mark opening the second input is a
    // cluster of its own.
    MeasureResult c = measure(U"e");
    c.merge(measure(U"\u0301"));
    EXPECT_EQ(c.graphemes, 2u);
    EXPECT_EQ(c.lines, 2u);
}

}  // namespace
}  // namespace tallix::measure

namespace tallix::measure {
namespace {

// Two measures of `text` agree in every figure.
void expectSameResults(const MeasureResult& a, const MeasureResult& b, const std::vector<CodePoint>& text) {
    std::string where;
    for (const CodePoint c : text) where += std::to_string(c) + " ";
    ASSERT_EQ(a.codePoints, b.codePoints) << where;
    ASSERT_EQ(a.graphemes, b.graphemes) << where;
    ASSERT_EQ(a.words, b.words) << where;
    ASSERT_EQ(a.lines, b.lines) << where;
    ASSERT_EQ(a.widestLine, b.widestLine) << where;
    ASSERT_EQ(a.width, b.width) << where;
    for (int f = 0; f < kForms; ++f) {
        ASSERT_EQ(a.forms[f].verdict, b.forms[f].verdict) << where;
        ASSERT_EQ(a.forms[f].position(), b.forms[f].position()) << where;
    }
}

// The run path (with its ASCII fast path) against code points fed one at a
// time, over random text drawn from characters that exercise every rule,
// cut into random runs.
TEST(Measures, RunsAgreeWithSingleCodePoints) {
    const CodePoint alphabet[] = {'a',    'Z',    '7',    '.',     ':',     ',',     '\'',   '"',    '_',    ' ',
                                  '\t',   '\r',   '\n',   0x01,    0x0301,  0x0316,  0x00E9, 0x05D0, 0x0915, 0x094D,
                                  0x0600, 0x1100, 0x1161, 0x11A8,  0xAC00,  0x4E00,  0x30AB, 0x0E2A, 0x0E31, 0x200D,
                                  0x200B, 0xFE0F, 0x20E3, 0x1F1EF, 0x1F44D, 0x1F3FD, 0x2764, 0xFF21, 0xFB01, 0x212B,
                                  0x0344, 0x3099, 0x0F73, 0x2060,  0x00B1,  0x2192,  0x03A9};
    for (const AmbiguousWidth ambiguous : {AmbiguousWidth::Narrow, AmbiguousWidth::Wide}) {
        std::uint64_t seed = 12345;
        auto next = [&seed](std::uint64_t bound) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return (seed >> 33) % bound;
        };
        for (int round = 0; round < 3000; ++round) {
            std::vector<CodePoint> text;
            const std::size_t length = next(120);
            // Mostly ASCII, so that runs form, and now and then one character
            // a few times over (runs of alike code points take a shortcut).
            while (text.size() < length) {
                const CodePoint c = alphabet[next(4) != 0 ? next(13) : next(std::size(alphabet))];
                text.insert(text.end(), next(4) == 0 ? 1 + next(6) : 1, c);
            }
            Measures single(ambiguous), runs(ambiguous);
            for (const CodePoint c : text) single.add(c);
            for (std::size_t i = 0; i < text.size();) {
                const std::size_t n = std::min<std::size_t>(1 + next(40), text.size() - i);
                runs.add(std::span<const CodePoint>(text.data() + i, n));
                i += n;
            }
            const MeasureResult a = single.finishInput("x", 0);
            const MeasureResult b = runs.finishInput("x", 0);
            ASSERT_NO_FATAL_FAILURE(expectSameResults(a, b, text));
        }
    }
}

// The ASCII byte path (blocks of 64 with words counted at their starts, the
// table stepper where a low line is near, a padded last block) against
// code points fed one at a time, at every instruction-set level this machine
// runs. Texts are long runs of ASCII from a small alphabet, so that blocks
// fill with every joining case, between other
// characters that leave something open across a run's edges: marks and
// joiners after which ASCII may not start a cluster, letters and digits an
// ASCII middle character may join, a CR before an LF.
class MeasuresAtLevel : public tallix::testing::EachLevel {};

TEST_P(MeasuresAtLevel, AsciiBlocksAgreeWithSingleCodePoints) {
    const CodePoint ascii[] = {'a', 'b', 'Z', '7',  '0',  '.',  ':', ',',  ';',  '\'', '"',
                               ' ', ' ', ' ', '\t', '\r', '\n', '_', 0x01, 0x7F, '-'};
    const CodePoint other[] = {0x0301, 0x00E9, 0x05D0, 0x0600, 0x200D, 0x1F44D, 0x0661,  0x30AB,
                               0xFE0F, 0x2060, 0x1100, 0x4E00, 0x0915, 0x094D,  0x1F1EF, '\r'};
    std::uint64_t seed = 2024;
    auto next = [&seed](std::uint64_t bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % bound;
    };
    for (int round = 0; round < 1500; ++round) {
        // Most texts without controls, tabs or low lines, so that blocks count.
        const std::size_t kinds = round % 3 == 2 ? std::size(ascii) : 14;
        std::vector<CodePoint> text;
        const std::size_t pieces = 1 + next(4);
        for (std::size_t k = 0; k < pieces; ++k) {
            const std::size_t others = next(3);
            for (std::size_t j = 0; j < others; ++j) text.push_back(other[next(std::size(other))]);
            // Some end on a block's last byte: the first goes through the general
            // step, then whole blocks.
            const std::size_t len = next(4) == 0 ? next(140) : next(2) == 0 ? 1 + 64 * (2 + next(5)) : 120 + next(400);
            for (std::size_t j = 0; j < len; ++j) {
                // A rare low line, so that blocks without one follow one.
                text.push_back(round % 3 == 1 && next(64) == 0 ? '_' : ascii[next(kinds)]);
            }
        }
        Measures single, bytes;
        for (const CodePoint c : text) single.add(c);
        std::vector<unsigned char> run;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] >= 0x80) {
                bytes.add(std::span<const CodePoint>(text.data() + i, 1));
                ++i;
                continue;
            }
            run.clear();
            while (i < text.size() && text[i] < 0x80) run.push_back(static_cast<unsigned char>(text[i++]));
            // Cut now and then, as buffer ends cut runs.
            const std::size_t cut = next(3) == 0 ? next(run.size() + 1) : run.size();
            bytes.addAscii(std::span<const unsigned char>(run.data(), cut));
            bytes.addAscii(std::span<const unsigned char>(run.data() + cut, run.size() - cut));
        }
        const MeasureResult a = single.finishInput("x", 0);
        const MeasureResult b = bytes.finishInput("x", 0);
        ASSERT_NO_FATAL_FAILURE(expectSameResults(a, b, text));
    }
}

TALLIX_EACH_LEVEL(MeasuresAtLevel);

}  // namespace
}  // namespace tallix::measure
