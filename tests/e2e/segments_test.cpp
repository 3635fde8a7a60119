// --segments end to end: the records of each unit over small telling
// inputs, several inputs and standard input, an input whose decoding fails
// midway, and the options it cannot be combined with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/expected.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// One record; `text` as it is written (JSON-escaped), `kind` for words.
std::string rec(const std::string& file, int line, int column, int byte, int cp, const std::string& text, int width,
                const std::string& kind = "") {
    // `text` goes in as given, so callers pass it already escaped. Lines and columns count from 1,
    // bytes and code points from 0.
    return "{\"file\":\"" + file + "\",\"line\":" + std::to_string(line) + ",\"column\":" + std::to_string(column) +
           ",\"byte\":" + std::to_string(byte) + ",\"cp_offset\":" + std::to_string(cp) + ",\"text\":\"" + text +
           "\",\"width\":" + std::to_string(width) + (kind.empty() ? "" : ",\"kind\":\"" + kind + "\"") + "}\n";
}

// `unit` completes the --segments= option and `out` is the whole standard output, so an extra or
// missing record fails the case.
struct Case {
    std::string label;
    std::string unit;
    std::string input;  // on standard input
    std::string out;
};

TEST(Segments, RecordsOfEachUnit) {
    // Three emoji of four bytes and two joiners of three: 18 bytes but 5 code points, so the "!"
    // after them is at byte 18 and column 6. Columns count code points, not clusters or cells.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // A tab after "a" is 7 wide, so the line "c\td" measures 1 + 7 + 1 = 9. In lines, an end is
    // left out of the text but counted in the offsets: "ab\r\n" puts the next record at byte 4. An
    // empty line has a record of width 0, while an end that closes the input adds none. In words,
    // spaces and lone punctuation give no record.
    const Case cases[] = {
        {"ASCII", "graphemes", "ab\n",
         rec("-", 1, 1, 0, 0, "a", 1) + rec("-", 1, 2, 1, 1, "b", 1) + rec("-", 1, 3, 2, 2, "\\n", 0)},
        {"combining mark", "graphemes", "e\xCC\x81x",
         rec("-", 1, 1, 0, 0, "e\xCC\x81", 1) + rec("-", 1, 3, 3, 2, "x", 1)},
        {"emoji ZWJ sequence", "graphemes", family + "!",
         rec("-", 1, 1, 0, 0, family, 2) + rec("-", 1, 6, 18, 5, "!", 1)},
        {"CR LF", "graphemes", "a\r\nb",
         rec("-", 1, 1, 0, 0, "a", 1) + rec("-", 1, 2, 1, 1, "\\r\\n", 0) + rec("-", 2, 1, 3, 3, "b", 1)},
        {"tab to the next stop, wide characters", "graphemes", "a\t\xE6\x97\xA5\"",
         rec("-", 1, 1, 0, 0, "a", 1) + rec("-", 1, 2, 1, 1, "\\t", 7) + rec("-", 1, 3, 2, 2, "\xE6\x97\xA5", 2) +
             rec("-", 1, 4, 5, 3, "\\\"", 1)},
        {"nothing", "graphemes", "", ""},
        {"lines without their ends", "lines", "ab\r\n\nc\td",
         rec("-", 1, 1, 0, 0, "ab", 2) + rec("-", 2, 1, 4, 4, "", 0) + rec("-", 3, 1, 5, 5, "c\\td", 9)},
        {"lone CR, last line ended", "lines", "\xE6\x97\xA5\rb\n",
         rec("-", 1, 1, 0, 0, "\xE6\x97\xA5", 2) + rec("-", 2, 1, 4, 2, "b", 1)},
        {"word kinds", "words", "Hello, 3.14 can't \xE6\x97\xA5\xE6\x9C\xAC \xE3\x82\xAB\xE3\x82\xBF _",
         rec("-", 1, 1, 0, 0, "Hello", 5, "letter") + rec("-", 1, 8, 7, 7, "3.14", 4, "number") +
             rec("-", 1, 13, 12, 12, "can't", 5, "letter") + rec("-", 1, 19, 18, 18, "\xE6\x97\xA5", 2, "ideographic") +
             rec("-", 1, 20, 21, 19, "\xE6\x9C\xAC", 2, "ideographic") +
             rec("-", 1, 22, 25, 21, "\xE3\x82\xAB\xE3\x82\xBF", 4, "kana")},
    };
    for (const Case& c : cases) {
        expectRun({.args = {"--segments=" + c.unit}, .stdinBytes = c.input}, {c.out, "", 0}, c.label);
    }
}

TEST(Segments, SeveralInputsOneAfterTheOther) {
    Files f;
    f.write("a.txt", "a\n");
    // The length is given because the text holds zero bytes, where a plain C string would stop.
    // The literal is broken after \xFE because "b" would otherwise be read as another hex digit.
    f.write("b.txt", std::string("\xFF\xFE"
                                 "b\x00\x3D\xD8\x00\xDE",
                                 8));  // UTF-16LE: a mark, "b", U+1F600
    // Positions start over with each input. The mark counts in bytes but not in code points, so
    // "b" is at byte 2 with offset 0. Bytes are those of the UTF-16 input, though the text is
    // written in UTF-8.
    expectRun({.args = {"--segments", "graphemes", "a.txt", "b.txt"}, .workDir = f.dir()},
              {rec("a.txt", 1, 1, 0, 0, "a", 1) + rec("a.txt", 1, 2, 1, 1, "\\n", 0) +
                   rec("b.txt", 1, 1, 2, 0, "b", 1) + rec("b.txt", 1, 2, 4, 1, "\xF0\x9F\x98\x80", 2),
               "", 0});
}

// The width rule of the measures, --ambiguous included: U+00A1 is East
// Asian Ambiguous.
TEST(Segments, AmbiguousWidthAsAsked) {
    for (const auto& [ambiguous, width] : {std::pair{"--ambiguous=narrow", 1}, std::pair{"--ambiguous=wide", 2}}) {
        // Only the width follows the option: "x" stays at column 2.
        expectRun({.args = {"--segments=graphemes", ambiguous}, .stdinBytes = "\xC2\xA1x"},
                  {rec("-", 1, 1, 0, 0, "\xC2\xA1", width) + rec("-", 1, 2, 2, 1, "x", 1), "", 0});
    }
}

TEST(Segments, DecodingErrorMidway) {
    // The records of what was read, then the usual error.
    expectRun({.args = {"--segments=graphemes"},
               .stdinBytes = "ab\n\xFF"
                             "c"},
              {rec("-", 1, 1, 0, 0, "a", 1) + rec("-", 1, 2, 1, 1, "b", 1) + rec("-", 1, 3, 2, 2, "\\n", 0),
               errorLine("-: invalid UTF-8 at byte 3", "line=2 column=1 bytes=ff"), 1});
    // The unfinished second line is still written before the error: "cd" from byte 3, then the bad
    // byte at 5.
    expectRun({.args = {"--segments=lines"}, .stdinBytes = "ab\ncd\xFF"},
              {rec("-", 1, 1, 0, 0, "ab", 2) + rec("-", 2, 1, 3, 3, "cd", 2),
               errorLine("-: invalid UTF-8 at byte 5", "line=2 column=3 bytes=ff"), 1});
}

// A segment that reaches 65536 code points unsettled is written as it
// stands, marked split, and the text after it segmented afresh: memory
// stays bounded for a run of letters with no break, and for a boundary
// left pending over a long run of marks.
TEST(Segments, LongWordsCutAndMarked) {
    // Inserts before the closing brace, which is second from the end because each record ends in a
    // newline.
    const auto split = [](std::string r) { return r.insert(r.size() - 2, ",\"split\":true"); };
    constexpr int kMost = 65536;
    const std::string as(kMost, 'a');
    std::string marks;
    // With "a." these fill the bound exactly: 2 + 65534 = 65536 code points. A "." between two
    // letters does not end a word and marks are passed over, so the boundary after "a" stays open
    // until something else comes.
    for (int i = 0; i < kMost - 2; ++i) marks += "\xCC\x81";
    const std::string moreMarks = "\xCC\x81\xCC\x81\xCC\x81";
    // A piece that ends at a real break is not marked, as "aaaaa" shows. In the second case the
    // three marks left after the cut give no record but still count: "b" is at byte 2 + 2 * 65537
    // = 131076, which is 2 * kMost + 4.
    const Case cases[] = {
        {"letters with no break", "words", as + as + "aaaaa b",
         split(rec("-", 1, 1, 0, 0, as, kMost, "letter")) +
             split(rec("-", 1, kMost + 1, kMost, kMost, as, kMost, "letter")) +
             rec("-", 1, 2 * kMost + 1, 2 * kMost, 2 * kMost, "aaaaa", 5, "letter") +
             rec("-", 1, 2 * kMost + 7, 2 * kMost + 6, 2 * kMost + 6, "b", 1, "letter")},
        {"a boundary pending over marks", "words", "a." + marks + moreMarks + "b",
         split(rec("-", 1, 1, 0, 0, "a." + marks, 2, "letter")) +
             rec("-", 1, kMost + 4, 2 * kMost + 4, kMost + 3, "b", 1, "letter")},
        {"one word short of the bound", "words", as.substr(1) + " b",
         rec("-", 1, 1, 0, 0, as.substr(1), kMost - 1, "letter") +
             rec("-", 1, kMost + 1, kMost, kMost, "b", 1, "letter")},
    };
    for (const Case& c : cases) {
        expectRun({.args = {"--segments=" + c.unit}, .stdinBytes = c.input}, {c.out, "", 0}, c.label);
    }
}

TEST(Segments, OptionsItCannotBeCombinedWith) {
    const std::vector<std::string> others = {"--json",     "--details",   "--check",     "--sarif",
                                             "--allow=20", "--inventory", "--per-file",  "--partial",
                                             "--merge",    "--measure",   "--keep-going"};
    for (const std::string& other : others) {
        // The message names the flag without its value: "--allow=20" gives "--allow". With no "=",
        // find returns npos and substr keeps the whole string.
        const std::string name = other.substr(0, other.find('='));
        const RunResult r = runTallix({.args = {"--segments=words", other}});
        EXPECT_EQ(r.status, 1) << other;
        EXPECT_EQ(r.out, "") << other;
        // --keep-going also has a short form, and the message names both.
        EXPECT_NE(r.err.find("flag `--segments' cannot be combined with flag `" +
                             (name == "--keep-going" ? std::string("-k, --keep-going") : name) + "'"),
                  std::string::npos)
            << other << ": " << r.err;
    }
    const RunResult bad = runTallix({.args = {"--segments=chars"}});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("invalid argument for flag `--segments' (expected graphemes, words or lines): `chars'"),
              std::string::npos)
        << bad.err;
}

}  // namespace
}  // namespace tallix::e2e
