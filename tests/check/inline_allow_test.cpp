// Inline allow marks: a line holding "tallix-allow" lets its findings
// through, or only those its list names, wherever the mark stands on the
// line and however the text is fed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "check/checker.hpp"
#include "check/classes.hpp"
#include "check/inline_allow.hpp"
#include "text/utf8.hpp"

namespace tallix::check {
namespace {

struct Collect : FindingSink {
    std::vector<Finding> found;
    void finding(const Finding& f) override { found.push_back(f); }
};

enum class Feeding { Block, OneByOne, General, TwoBlocks, TwoUtf8Blocks };

// "line:column:U+XXXX class" for each finding; TwoBlocks feeds the text
// cut in two blocks at `cut`.
std::vector<std::string> check(const std::u32string& text, Feeding how, bool inlineAllow = true,
                               ClassSet classes = kDefaultClasses, std::size_t cut = 0) {
    Collect sink;
    CheckConfig config{classes, {}, true};
    config.inlineAllow = inlineAllow;
    Checker checker(config, sink);
    checker.begin(1u, 0);
    std::vector<CodePoint> cps(text.begin(), text.end());
    switch (how) {
    case Feeding::Block: checker.feedBlock(cps.data(), cps.size()); break;
    case Feeding::OneByOne:
        for (const CodePoint c : cps) checker.feed(c);
        break;
    case Feeding::General:
        for (const CodePoint c : cps) checker.feedGeneral(c);
        break;
    case Feeding::TwoBlocks:
        checker.feedBlock(cps.data(), cut);
        checker.feedBlock(cps.data() + cut, cps.size() - cut);
        break;
    case Feeding::TwoUtf8Blocks:
        for (const auto& [from, to] : {std::pair{std::size_t{0}, cut}, std::pair{cut, cps.size()}}) {
            std::string bytes;
            for (std::size_t k = from; k < to; ++k) text::appendUtf8(bytes, cps[k]);
            checker.feedUtf8Block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), cps.data() + from,
                                  to - from);
        }
        break;
    }
    checker.end();
    std::vector<std::string> out;
    for (const Finding& f : sink.found) {
        out.push_back(std::to_string(f.pos.line) + ":" + std::to_string(f.pos.column) + ":" +
                      std::string(formatCodePoint(f.cp)) + " " + std::string(className(f.cls)));
    }
    EXPECT_EQ(checker.total(), out.size());
    return out;
}

TEST(InlineAllow, MarksLetTheirLineThrough) {
    const std::u32string pad(300, U'x');
    struct Case {
        std::u32string text;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {U"a\u200Bb // tallix-allow\nc\u200Bd\n", {"2:2:U+200B invisible"}},
        {U"# tallix-allow\na\u202Eb\n", {"2:2:U+202E bidi"}},
        // Only what the list names: a code point, a range, a class.
        {U"a\u200Bb \u202E // tallix-allow: U+200B\n", {"1:5:U+202E bidi"}},
        {U"a\u200Bb \u202E <!-- tallix-allow: U+2000..U+200F, bidi -->\n", {}},
        {U"p\u0430y \u202E /* tallix-allow: confusable */\n", {"1:5:U+202E bidi"}},
        {U"a\u200Bb # tallix-allow: all\n", {}},
        // A word's verdict alone on its line.
        {U"p\u0430ypal = 1  # tallix-allow: confusable\nx\n", {}},
        {U"p\u0430ypal = 1  # tallix-allow: bidi\n", {"1:2:U+0430 confusable"}},
        // A list that names nothing allows nothing; the list ends at an item
        // that names nothing.
        {U"a\u200Bb # tallix-allow: nothing,U+200B\n", {"1:2:U+200B invisible"}},
        {U"a\u200Bb # tallix-allow:\n", {"1:2:U+200B invisible"}},
        // Holding the mark is enough; a near miss is not one.
        {U"a\u200Bb # tallix-allowed: U+200B\n", {}},
        {U"a\u200Bb # tallix_allow\n", {"1:2:U+200B invisible"}},
        // Far from the findings on a long line, before and after them.
        {U"// tallix-allow\t" + pad.substr(100) + U"\u200B" + pad + U"\u202E\n", {}},
        // A mark more than 256 characters before the line's first finding is
        // not seen.
        {U"// tallix-allow\t" + pad + U"\u200B\n", {"1:317:U+200B invisible"}},
        {U"\u200B" + pad + U"\u202E" + pad + pad + U"// tallix-allow: U+200B, U+202E\n", {}},
        {U"\u200B" + pad + U"// tallix-allow: U+200B " + pad + U"\u202E\n", {"1:626:U+202E bidi"}},
        // At the end of the input, without a line end; CR LF and CR lines.
        {U"x\u200B // tallix-allow", {}},
        {U"x\u200B // tallix-allow\r\ny\u200B\r\n", {"2:2:U+200B invisible"}},
        {U"x\u200B\ry\u200B // tallix-allow\r", {"1:2:U+200B invisible"}},
        // Right after the finding; pieces of a mark, and a finding inside
        // one, are no mark.
        {U"\u200Btallix-allow\nx\u200B\n", {"2:2:U+200B invisible"}},
        {U"a\u200Bb x- -allow tallix- tallix-allo\n", {"1:2:U+200B invisible"}},
        {U"tallix\u200B-allow\n", {"1:7:U+200B invisible"}},
        {U"a\u200Bb\ntallix-allow\n", {"1:2:U+200B invisible"}},
    };
    for (const Case& c : cases) {
        for (const Feeding how : {Feeding::Block, Feeding::OneByOne, Feeding::General}) {
            EXPECT_EQ(check(c.text, how), c.want) << static_cast<int>(how) << " case " << (&c - cases);
        }
        // Wherever the blocks the text comes in are cut: before, inside or
        // after the mark, the finding or the line's end.
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            for (const Feeding how : {Feeding::TwoBlocks, Feeding::TwoUtf8Blocks}) {
                EXPECT_EQ(check(c.text, how, true, kDefaultClasses, cut), c.want)
                    << "case " << (&c - cases) << " cut at " << cut << " feeding " << static_cast<int>(how);
            }
        }
    }
    // Off, marks are ordinary text.
    EXPECT_EQ(check(U"a\u200Bb // tallix-allow\n", Feeding::Block, false),
              std::vector<std::string>{"1:2:U+200B invisible"});
}

TEST(InlineAllow, ReadsMarksCutAtTheEndOfAStretch) {
    struct Case {
        std::u32string text;
        bool complete;
        std::size_t read;
        bool any;
    };
    const Case cases[] = {
        {U"abc tallix-allow", false, 4, false},          // a list may follow
        {U"abc tallix-allow", true, 16, true},           // the line ended: all
        {U"abc tallix-allow: U+20", false, 4, false},    // the list may go on
        {U"abc tallix-allow: U+20 x", false, 13, true},  // the list ended
        {U"abc tallix-al", false, 2, false},             // a mark may be cut
        {U"abc", false, 0, false},
    };
    for (const Case& c : cases) {
        InlineAllow marks;
        EXPECT_EQ(marks.read(c.text.data(), c.text.size(), c.complete), c.read) << (&c - cases);
        EXPECT_EQ(marks.any(), c.any) << (&c - cases);
    }
}

}  // namespace
}  // namespace tallix::check
