// End-to-end runs of the whole program: inputs from standard input and
// files, every report form, the warnings, and the error paths, compared
// byte for byte with their exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"

namespace tallix::e2e {
namespace {

namespace fs = std::filesystem;

RunResult runIn(const Files& files, std::vector<std::string> args, std::string stdinBytes = "") {
    Invocation call;
    call.args = std::move(args);
    call.stdinBytes = std::move(stdinBytes);
    call.workDir = files.dir();
    return runTallix(call);
}

RunResult runStdin(std::vector<std::string> args, std::string stdinBytes) {
    Invocation call;
    call.args = std::move(args);
    call.stdinBytes = std::move(stdinBytes);
    return runTallix(call);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string bar(int cells) {
    std::string s;
    for (int i = 0; i < cells; ++i) s += "\u2588";
    return s;
}

const std::string kDetailA =
    R"({"chars":[{"cp":"U+0041","char":"A","age":"ASCII","name":"LATIN CAPITAL LETTER A","category":"Lu","block":"ASCII","script":"Latn","eaw":"Na","bidi":"L","numeric":"None","props":["ASCII_Hex_Digit","Alphabetic","Cased","Changes_When_Casefolded","Grapheme_Base","Hex_Digit","ID_Continue","ID_Start","Uppercase","XID_Continue","XID_Start"],"nfc_qc":"Y","nfd_qc":"Y","nfkc_qc":"Y","nfkd_qc":"Y"}],"encoding":"UTF-8","age":"ASCII","assigned":1,"unassigned":0,"ages":{"ASCII":1},"categories":{"Lu":1},"blocks":{"ASCII":1},"scripts":{"Latn":1},"eaw":{"Na":1},"bidi":{"L":1},"numeric":{"None":1},"props":{"ASCII_Hex_Digit":1,"Alphabetic":1,"Cased":1,"Changes_When_Casefolded":1,"Grapheme_Base":1,"Hex_Digit":1,"ID_Continue":1,"ID_Start":1,"Uppercase":1,"XID_Continue":1,"XID_Start":1},"normalized":"all","norm":{"nfc":"yes","nfd":"yes","nfkc":"yes","nfkd":"yes"}})"
    "\n";

const std::string kAggregateAB =
    R"({"encoding":"UTF-8","age":"ASCII","assigned":2,"unassigned":0,"chars":2,"ages":{"ASCII":2},"categories":{"Lu":2},"blocks":{"ASCII":2},"scripts":{"Latn":2},"eaw":{"Na":2},"bidi":{"L":2},"numeric":{"None":2},"props":{"ASCII_Hex_Digit":2,"Alphabetic":2,"Cased":2,"Changes_When_Casefolded":2,"Grapheme_Base":2,"Hex_Digit":2,"ID_Continue":2,"ID_Start":2,"Uppercase":2,"XID_Continue":2,"XID_Start":2},"normalized":"all","norm":{"nfc":"yes","nfd":"yes","nfkc":"yes","nfkd":"yes"}})"
    "\n";

// The aggregate text of "AAb" at 80 columns, section by section.
std::string aggregateAAb() {
    return "   Encoding: UTF-8\n"
           "Maximum age: ASCII\n"
           "   Assigned: 3 (all)\n"
           " Normalized: all\n"
           "\n"
           "Ages:\n"
           "  ASCII  " +
           bar(68) +
           "  3\n"
           "\n"
           "Categories:\n"
           "  Lu  Uppercase_Letter  " +
           bar(53) +
           "  2\n"
           "  Ll  Lowercase_Letter  " +
           bar(27) +
           "  1\n"
           "\n"
           "Blocks:\n"
           "  ASCII  " +
           bar(68) +
           "  3\n"
           "\n"
           "Scripts:\n"
           "  Latn  Latin  " +
           bar(62) +
           "  3\n"
           "\n"
           "Widths:\n"
           "  Na  Narrow  " +
           bar(63) +
           "  3\n"
           "\n"
           "Bidi classes:\n"
           "  L  Left_To_Right  " +
           bar(57) +
           "  3\n"
           "\n"
           "Numeric types:\n"
           "  None  None  " +
           bar(63) +
           "  3\n"
           "\n"
           "Properties:\n"
           "  ASCII_Hex_Digit          " +
           bar(50) +
           "  3\n"
           "  Alphabetic               " +
           bar(50) +
           "  3\n"
           "  Cased                    " +
           bar(50) +
           "  3\n"
           "  Grapheme_Base            " +
           bar(50) +
           "  3\n"
           "  Hex_Digit                " +
           bar(50) +
           "  3\n"
           "  ID_Continue              " +
           bar(50) +
           "  3\n"
           "  ID_Start                 " +
           bar(50) +
           "  3\n"
           "  XID_Continue             " +
           bar(50) +
           "  3\n"
           "  XID_Start                " +
           bar(50) +
           "  3\n"
           "  Changes_When_Casefolded  " +
           bar(33) +
           "  2\n"
           "  Uppercase                " +
           bar(33) +
           "  2\n"
           "  Lowercase                " +
           bar(17) + "  1\n";
}

const std::string kBlockE =
    "U+00E9 '\xC3\xA9'\n"
    "       Age: 1.1\n"
    "      Name: LATIN SMALL LETTER E WITH ACUTE\n"
    "  Category: Lowercase_Letter (Ll)\n"
    "     Block: Latin_1_Supplement (Latin_1_Sup)\n"
    "    Script: Latin (Latn)\n"
    "     Width: Ambiguous (A)\n"
    "      Bidi: Left_To_Right (L)\n"
    "   Numeric: None\n"
    "     Props: Alphabetic, Cased, Grapheme_Base, ID_Continue, ID_Start, Lowercase, XID_Continue, XID_Start\n"
    "    NFC_QC: Y\n"
    "    NFD_QC: N\n"
    "   NFKC_QC: Y\n"
    "   NFKD_QC: N\n";

const std::string kUTF16Smiley = std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6);

TEST(Pipeline, WorkedJSONDocuments) {
    struct Case {
        std::vector<std::string> args;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {{"--json"}, "A", kDetailA},
        {{"--json"}, "AB", kAggregateAB},
        {{"--json"}, "", "{\"chars\":0}\n"},
        {{"--details", "--json"}, "", "{\"chars\":[]}\n"},
        {{"--json", "-"}, "\"", "{\"chars\":[{\"cp\":\"U+0022\",\"char\":\"\\\"\","},
        {{"--json"}, "\\", "{\"chars\":[{\"cp\":\"U+005C\",\"char\":\"\\\\\","},
    };
    for (const Case& c : cases) {
        RunResult r = runStdin(c.args, c.in);
        EXPECT_EQ(r.status, 0) << c.in;
        EXPECT_EQ(r.err, "") << c.in;
        if (c.out.back() == '\n') {
            EXPECT_EQ(r.out, c.out) << c.in;
        } else {
            EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.in;
        }
    }
}

TEST(Pipeline, AggregateTextOfAAb) {
    RunResult r = runStdin({}, "AAb");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, aggregateAAb());
}

TEST(Pipeline, DetailTextOfOneCharacter) {
    RunResult r = runStdin({}, "\xC3\xA9");
    EXPECT_EQ(r.status, 0);
    const std::string head = "Encoding: UTF-8\n" + kBlockE + "\n" +
                             "   Encoding: UTF-8\n"
                             "Maximum age: 1.1\n"
                             "   Assigned: 1 (all)\n"
                             " Normalized: NFC, NFKC\n"
                             "\n"
                             "Ages:\n"
                             "  1.1  " +
                             bar(70) + "  1\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
}

TEST(Pipeline, EmptyInputPrintsNothingInText) {
    for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"--details"}}) {
        RunResult r = runStdin(args, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

TEST(Pipeline, DetailsOverThreeFiles) {
    Files f;
    f.write("a.txt", "A\t");
    f.write("empty.txt", "");
    f.write("b.txt", std::string("\xFF\xFE\x78\x03", 4));
    RunResult r = runIn(f, {"--details", "a.txt", "empty.txt", "b.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "level=WARN msg=\"input contains unassigned code points\" count=1\n");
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
    f.write("a.txt", "A\xCD\xB8");
    f.write("b.txt", kUTF16Smiley);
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
    EXPECT_EQ(one.out.substr(0, 23 + kBlockE.size()), "e1.txt\nEncoding: UTF-8\n" + kBlockE);
    // Two characters with --details --json: the detail document.
    RunResult details = runIn(f, {"--details", "--json", "e1.txt", "e2.txt"});
    EXPECT_PRED2(startsWith, details.out, R"({"chars":[{"cp":"U+00E9","cha)");
    EXPECT_NE(details.out.find(R"(},{"cp":"U+00E9")"), std::string::npos);
}

TEST(Pipeline, StandardInputNamedTwice) {
    RunResult r = runStdin({"--json", "-", "-"}, "AB");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kAggregateAB);
}

TEST(Pipeline, BarsFollowTheTerminalWidth) {
    Invocation call;
    call.stdinBytes = "AAb";
    call.stdoutTty = true;
    call.columns = 40;
    RunResult r = runTallix(call);
    EXPECT_EQ(r.status, 0);
    const std::string categories =
        "Categories:\n"
        "  Lu  Uppercase_Letter  " +
        bar(13) +
        "  2\n"
        "  Ll  Lowercase_Letter  " +
        bar(7) + "  1\n";
    EXPECT_NE(r.out.find(categories), std::string::npos) << r.out;
    call.columns = 10;
    r = runTallix(call);
    EXPECT_NE(r.out.find("  Lu  Uppercase_Letter  " + bar(1) + "  2\n"), std::string::npos);
}

TEST(Pipeline, ByteOrderMarkOverridesTheRequestedEncoding) {
    Files f;
    f.write("u16.txt", std::string("\xFF\xFE\x41\x00\x42\x00", 6));
    RunResult r = runIn(f, {"--encoding", "UTF-8", "--json", "u16.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "level=WARN msg=\"BOM overrides --encoding\" source=u16.txt bom=UTF-16LE encoding=UTF-8\n");
    EXPECT_PRED2(startsWith, r.out, R"({"encoding":"UTF-16LE","a)");
}

TEST(Pipeline, RequestedEncodingWithoutMark) {
    RunResult r = runStdin({"--encoding=utf-32be", "--json"}, std::string("\0\0\0A\0\0\0B", 8));
    EXPECT_EQ(r.status, 0);
    EXPECT_PRED2(startsWith, r.out, R"({"encoding":"UTF-32BE","a)");
}

TEST(Pipeline, InputErrorsLeaveStandardOutputEmpty) {
    Files f;
    f.write("good.txt", "AB");
    f.write("bad.txt", "A\xFF");
    f.write("u16.txt", std::string("\xFF\xFE\x41\x00", 4));
    std::filesystem::create_directory(std::filesystem::path(f.dir()) / "dir");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"good.txt", "missing.txt"},
         "level=ERROR msg=\"open failed: path missing.txt: open missing.txt: No such file or directory\"\n"},
        {{"good.txt", "bad.txt", "missing.txt"},
         "level=ERROR msg=\"bad.txt: invalid UTF-8 at byte 1\" line=1 column=2 bytes=ff\n"},
        {{"dir"}, "level=ERROR msg=\"dir: read at byte 0: read dir: Is a directory\"\n"},
        {{"--encoding", "utf16", "missing.txt"},
         "level=ERROR msg=\"encoding \\\"utf16\\\" is ambiguous; use UTF-16LE, UTF-16BE, UTF-32LE, or UTF-32BE\"\n"},
        {{"--encoding=latin1", "good.txt"},
         "level=ERROR msg=\"unknown encoding \\\"latin1\\\" (want UTF-8, UTF-16LE, UTF-16BE, UTF-32LE, or "
         "UTF-32BE)\"\n"},
        // Warnings of inputs read before the failing one come first.
        {{"--encoding=UTF-8", "u16.txt", "missing.txt"},
         "level=WARN msg=\"BOM overrides --encoding\" source=u16.txt bom=UTF-16LE encoding=UTF-8\n"
         "level=ERROR msg=\"open failed: path missing.txt: open missing.txt: No such file or directory\"\n"},
    };
    for (const Case& c : cases) {
        for (bool json : {false, true}) {
            auto args = c.args;
            if (json) args.insert(args.begin(), "--json");
            RunResult r = runIn(f, args);
            EXPECT_EQ(r.status, 1) << c.err;
            EXPECT_EQ(r.out, "") << c.err;
            EXPECT_EQ(r.err, c.err);
        }
    }
    RunResult fromStdin = runStdin({}, "\xFE");
    EXPECT_EQ(fromStdin.err, "level=ERROR msg=\"-: invalid UTF-8 at byte 0\" line=1 column=1 bytes=fe\n");
    EXPECT_EQ(fromStdin.status, 1);
}

TEST(Pipeline, FailedWriteIsAnError) {
    Invocation call;
    call.args = {"--json"};
    call.stdinBytes = "AB";
    call.redirects = {{1, "/dev/full", O_WRONLY}};
    RunResult r = runTallix(call);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "level=ERROR msg=\"write /dev/stdout: No space left on device\"\n");
}

TEST(Pipeline, InputNamesAreValidJSON) {
    Files f;
    const std::string odd = "a\xFF \"q\"\n.txt";
    f.write(odd, "A");
    f.write("b.txt", kUTF16Smiley);
    RunResult r = runIn(f, {"--json", odd, "b.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_PRED2(startsWith, r.out,
                 "{\"encodings\":{\"a\xEF\xBF\xBD \\\"q\\\"\\n.txt\":\"UTF-8\",\"b.txt\":\"UTF-16LE\"},\"age\"");
}

}  // namespace
}  // namespace tallix::e2e
