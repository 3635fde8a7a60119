// End-to-end runs of the whole program: inputs from standard input and
// files, every report form, the warnings, and the error paths, compared
// byte for byte with their exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/expected.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

namespace fs = std::filesystem;

// EXPECT_PRED2 needs a callable taking both strings, and prints them when the result is false. A
// text shorter than the prefix compares unequal, so truncated output fails the test and nothing
// throws.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(Pipeline, JsonStringsOfQuoteAndBackslash) {
    // The documents of small inputs, the same through every kind of input,
    // are in Inputs.SmallInputsByEveryRoute.
    const struct {
        // One case names standard input with "-" and the other gives no name; both must read the
        // same stream.
        std::vector<std::string> args;
        std::string in;
        std::string head;
    } cases[] = {
        {{"--json", "-"}, "\"", "{\"chars\":[{\"cp\":\"U+0022\",\"char\":\"\\\"\","},
        {{"--json"}, "\\", "{\"chars\":[{\"cp\":\"U+005C\",\"char\":\"\\\\\","},
    };
    for (const auto& c : cases) {
        const RunResult r = runTallix({.args = c.args, .stdinBytes = c.in});
        EXPECT_EQ(r.status, 0) << c.in;
        EXPECT_EQ(r.err, "") << c.in;
        EXPECT_PRED2(startsWith, r.out, c.head) << c.in;
    }
}

TEST(Pipeline, DetailTextOfOneCharacter) {
    // The two bytes decode to U+00E9: 0xC3 gives 3, shifted left six bits, plus 0x29. With no
    // flags, one character is enough to select the detail report.
    RunResult r = runTallix({.args = {}, .stdinBytes = "\xC3\xA9"});
    EXPECT_EQ(r.status, 0);
    // The age row fills 80 columns: 7 for the label with its spaces, 70 of bar, 3 for the count.
    // Being the only row, it gets the longest bar.
    const std::string head = "Encoding: UTF-8\n" + kBlockE + "\n" +
                             "   Encoding: UTF-8\n"
                             "Maximum age: 1.1\n"
                             "   Assigned: 1 (all)\n"
                             " Normalized: NFC, NFKC\n"
                             "\n"
                             "Ages:\n"
                             "  1.1  " +
                             bar(70) + "  1\n";
    // Only the start is compared. Taking a substring from 0 cannot throw, so output shorter than
    // the head shows up as an ordinary mismatch.
    EXPECT_EQ(r.out.substr(0, head.size()), head);
}

TEST(Pipeline, DetailsOverThreeFiles) {
    Files f;
    f.write("a.txt", "A\t");
    f.write("empty.txt", "");
    // After the mark FF FE, the bytes 78 03 are U+0378 in little-endian order, an unassigned code
    // point.
    f.write("b.txt", std::string("\xFF\xFE\x78\x03", 4));
    // Three characters in all would give the aggregate alone, so the flag is what brings the
    // details.
    RunResult r = runIn(f, {"--details", "a.txt", "empty.txt", "b.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "level=WARN msg=\"input contains unassigned code points\" count=1\n");
    // The empty file gets no section of its own but still appears in the encoding map, which is
    // ordered by name and not by argument. The unassigned character counts in the 3 but leaves the
    // maximum age at ASCII.
    const std::string expected =
        "a.txt\n"
        "Encoding: UTF-8\n"
        "U+0041 'A'\n"
        "       Age: ASCII\n"
        "      Name: LATIN CAPITAL LETTER A\n"
        "  Category: Uppercase_Letter (Lu)\n"
        "     Block: Basic_Latin (ASCII)\n"
        "    Script: Latin (Latn)\n"
        "     Width: Narrow (Na)\n"
        "      Bidi: Left_To_Right (L)\n"
        "   Numeric: None\n"
        "     Props: ASCII_Hex_Digit, Alphabetic, Cased, Changes_When_Casefolded, Grapheme_Base, Hex_Digit, "
        "ID_Continue, ID_Start, Uppercase, XID_Continue, XID_Start\n"
        "    NFC_QC: Y\n"
        "    NFD_QC: Y\n"
        "   NFKC_QC: Y\n"
        "   NFKD_QC: Y\n"
        "\n"
        "U+0009\n"
        "       Age: ASCII\n"
        "      Name: CHARACTER TABULATION\n"
        "  Category: Control (Cc)\n"
        "     Block: Basic_Latin (ASCII)\n"
        "    Script: Common (Zyyy)\n"
        "     Width: Neutral (N)\n"
        "      Bidi: Segment_Separator (S)\n"
        "   Numeric: None\n"
        "     Props: Pattern_White_Space, White_Space\n"
        "    NFC_QC: Y\n"
        "    NFD_QC: Y\n"
        "   NFKC_QC: Y\n"
        "   NFKD_QC: Y\n"
        "\n"
        "b.txt\n"
        "Encoding: UTF-16LE\n"
        "U+0378\n"
        "       Age: <unassigned>\n"
        "  Category: Unassigned (Cn)\n"
        "     Block: Greek_And_Coptic (Greek)\n"
        "    Script: Unknown (Zzzz)\n"
        "     Width: Neutral (N)\n"
        "      Bidi: Left_To_Right (L)\n"
        "   Numeric: None\n"
        "    NFC_QC: Y\n"
        "    NFD_QC: Y\n"
        "   NFKC_QC: Y\n"
        "   NFKD_QC: Y\n"
        "\n"
        "   Encoding:\n"
        "  a.txt: UTF-8\n"
        "  b.txt: UTF-16LE\n"
        "  empty.txt: UTF-8\n"
        "Maximum age: ASCII\n"
        "   Assigned: 2/3\n"
        " Unassigned: 1\n"
        " Normalized: all\n"
        "\n"
        "Ages:\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
}

TEST(Pipeline, EncodingMapOfTwoFiles) {
    Files f;
    // CD B8 is U+0378 in UTF-8, so this file gives one assigned and one unassigned character. The
    // age 6.1 below must therefore come from b.txt.
    f.write("a.txt", "A\xCD\xB8");
    f.write("b.txt", kUtf16Smiley);
    RunResult r = runIn(f, {"a.txt", "b.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "level=WARN msg=\"input contains unassigned code points\" count=1\n");
    const std::string head =
        "   Encoding:\n"
        "  a.txt: UTF-8\n"
        "  b.txt: UTF-16LE\n"
        "Maximum age: 6.1\n"
        "   Assigned: 2/3\n"
        " Unassigned: 1\n"
        " Normalized: all\n"
        "\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);

    // The names are given in reverse, and the map must still list a.txt first.
    RunResult json = runIn(f, {"--json", "b.txt", "a.txt"});
    EXPECT_PRED2(startsWith, json.out, R"({"encodings":{"a.txt":"UTF-8","b.txt":"UTF-16LE"},"age")");
}

TEST(Pipeline, TotalOverAllInputsSelectsTheReport) {
    Files f;
    f.write("e1.txt", "\xC3\xA9");
    f.write("e2.txt", "\xC3\xA9");
    f.write("empty.txt", "");
    // Two files of one character each: the aggregate alone.
    RunResult two = runIn(f, {"e1.txt", "e2.txt"});
    EXPECT_PRED2(startsWith, two.out, "   Encoding: UTF-8\n");
    // An empty file and one character: the detail report, with names.
    RunResult one = runIn(f, {"empty.txt", "e1.txt"});
    // 23 is the length of the two lines before the block: 7 for "e1.txt" and 16 for "Encoding:
    // UTF-8", newlines included.
    EXPECT_EQ(one.out.substr(0, 23 + kBlockE.size()), "e1.txt\nEncoding: UTF-8\n" + kBlockE);
    // Two characters with --details --json: the detail document.
    RunResult details = runIn(f, {"--details", "--json", "e1.txt", "e2.txt"});
    EXPECT_PRED2(startsWith, details.out, R"({"chars":[{"cp":"U+00E9","cha)");
    // The leading "}," can match only after an earlier entry, so this proves that the repeated
    // character has a second entry and was not merged into the first.
    EXPECT_NE(details.out.find(R"(},{"cp":"U+00E9")"), std::string::npos);
}

TEST(Pipeline, StandardInputNamedTwice) {
    expectRun({.args = {"--json", "-", "-"}, .stdinBytes = "AB"}, {kAggregateAB, "", 0});
}

TEST(Pipeline, BarsFollowTheTerminalWidth) {
    Invocation call;
    call.stdinBytes = "AAb";
    call.stdoutTty = true;
    call.columns = 40;
    RunResult r = runTallix(call);
    EXPECT_EQ(r.status, 0);
    // The fixed part of a row takes 27 columns: 24 before the bar and 3 after it. That leaves 13
    // of 40 for the larger count; the count of 1 gets half, 6.5, rounded up to 7.
    const std::string categories =
        "Categories:\n"
        "  Lu  Uppercase_Letter  " +
        bar(13) +
        "  2\n"
        "  Ll  Lowercase_Letter  " +
        bar(7) + "  1\n";
    EXPECT_NE(r.out.find(categories), std::string::npos) << r.out;
    // Ten columns are fewer than the 27 of fixed text, so no room is left for a bar; the longest
    // one must still show one cell.
    call.columns = 10;
    r = runTallix(call);
    EXPECT_NE(r.out.find("  Lu  Uppercase_Letter  " + bar(1) + "  2\n"), std::string::npos);
}

TEST(Pipeline, ByteOrderMarkOverridesTheRequestedEncoding) {
    Files f;
    // The length is given because the text holds zero bytes; without it the string would end after
    // FF FE 41.
    f.write("u16.txt", std::string("\xFF\xFE\x41\x00\x42\x00", 6));
    RunResult r = runIn(f, {"--encoding", "UTF-8", "--json", "u16.txt"});
    EXPECT_EQ(r.status, 0);
    // The conflict is only a warning: the status stays 0 and the document reports the encoding of
    // the mark.
    EXPECT_EQ(r.err, "level=WARN msg=\"BOM overrides --encoding\" source=u16.txt bom=UTF-16LE encoding=UTF-8\n");
    EXPECT_PRED2(startsWith, r.out, R"({"encoding":"UTF-16LE","a)");
}

TEST(Pipeline, RequestedEncodingWithoutMark) {
    // The encoding is asked for in lower case and reported in upper case. Each character takes
    // four bytes, high byte first, and the explicit length keeps the leading zeros.
    RunResult r =
        runTallix({.args = {"--encoding=utf-32be", "--json"}, .stdinBytes = std::string("\0\0\0A\0\0\0B", 8)});
    EXPECT_EQ(r.status, 0);
    EXPECT_PRED2(startsWith, r.out, R"({"encoding":"UTF-32BE","a)");
}

TEST(Pipeline, InputNamesAreValidJson) {
    Files f;
    // The byte FF cannot occur in UTF-8, so the document must show U+FFFD (EF BF BD) in its place,
    // while the quotes and the newline are escaped.
    const std::string odd = "a\xFF \"q\"\n.txt";
    f.write(odd, "A");
    // A second encoding is needed here: names appear in the "encodings" map, whereas inputs that
    // share one encoding give a single "encoding" value.
    f.write("b.txt", kUtf16Smiley);
    RunResult r = runIn(f, {"--json", odd, "b.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_PRED2(startsWith, r.out,
                 "{\"encodings\":{\"a\xEF\xBF\xBD \\\"q\\\"\\n.txt\":\"UTF-8\",\"b.txt\":\"UTF-16LE\"},\"age\"");
}

}  // namespace
}  // namespace tallix::e2e
