// --measure end to end: the measures block in both forms, per measure a
// small table of inputs, and the places where a unit could be split: read
// buffers, the byte-order mark, and the border between two inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// The "measures" member of a JSON document, or the whole output when there
// is none.
std::string measuresOf(const std::string& json) {
    const std::size_t at = json.find("\"measures\":");
    return at == std::string::npos ? json : json.substr(at);
}

std::string measuresJson(std::string_view counts, std::string_view forms = "") {
    const std::string yes = R"("nfc":"yes","nfd":"yes","nfkc":"yes","nfkd":"yes")";
    return "\"measures\":{" + std::string(counts) + "," + (forms.empty() ? yes : std::string(forms)) + "}}\n";
}

struct Case {
    std::string label;
    std::string input;
    std::string counts;  // the members before the forms
    std::string forms = {};
};

void expectMeasures(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const RunResult r = runTallix({.args = {"--measure", "--json"}, .stdinBytes = c.input});
        EXPECT_EQ(measuresOf(r.out), measuresJson(c.counts, c.forms)) << c.label;
        EXPECT_EQ(r.err, "") << c.label;
        EXPECT_EQ(r.status, 0) << c.label;
    }
}

TEST(Measure, TextBlockFollowsTheReport) {
    const RunResult r = runTallix({.args = {"--measure"}, .stdinBytes = "a\tb\r\ne\xCC\x81!"});
    const std::string tail =
        "\n"
        "Measures:\n"
        "        Bytes: 9\n"
        "  Code points: 8\n"
        "    Graphemes: 6\n"
        "        Words: 3\n"
        "        Lines: 2\n"
        "  Widest line: 9\n"
        "        Width: 11\n"
        "          NFC: no, from -:2:1\n"
        "          NFD: yes\n"
        "         NFKC: no, from -:2:1\n"
        "         NFKD: yes\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.out.substr(0, r.out.size() - tail.size()), runTallix({.stdinBytes = "a\tb\r\ne\xCC\x81!"}).out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Measure, EmptyInputStillAnswers) {
    expectRun({.args = {"--measure", "--json"}},
              {"{\"chars\":0," + measuresJson(R"("bytes":0,"code_points":0,"graphemes":0,"words":0,)"
                                              R"("lines":0,"widest_line":0,"width":0)"),
               "", 0});
    const RunResult text = runTallix({.args = {"--measure"}});
    EXPECT_EQ(text.out.substr(0, 30), "Measures:\n        Bytes: 0\n  C");
    EXPECT_EQ(text.status, 0);
}

TEST(Measure, GraphemesWordsAndLines) {
    expectMeasures({
        {"combining mark", "e\xCC\x81",
         R"("bytes":3,"code_points":2,"graphemes":1,"words":1,"lines":1,"widest_line":1,"width":1)",
         R"("nfc":"no","nfc_at":"-:1:1","nfd":"yes","nfkc":"no","nfkc_at":"-:1:1","nfkd":"yes")"},
        {"flag and skin tone", "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
         R"("bytes":16,"code_points":4,"graphemes":2,"words":0,"lines":1,"widest_line":4,"width":4)"},
        {"words", "can't stop: 3.14, e.g. x_y\n",
         R"("bytes":27,"code_points":27,"graphemes":27,"words":5,"lines":1,"widest_line":26,"width":26)"},
        {"line ends", "a\r\nb\rc\n\nd",
         R"("bytes":9,"code_points":9,"graphemes":8,"words":4,"lines":5,"widest_line":1,"width":4)"},
        {"only line ends", "\n\r\n",
         R"("bytes":3,"code_points":3,"graphemes":2,"words":0,"lines":2,"widest_line":0,"width":0)"},
    });
}

TEST(Measure, Widths) {
    expectMeasures({
        {"wide and fullwidth", "\xE6\x97\xA5\xEF\xBC\xA1x\n",
         R"("bytes":8,"code_points":4,"graphemes":4,"words":2,"lines":1,"widest_line":5,"width":5)",
         R"("nfc":"yes","nfd":"yes","nfkc":"no","nfkc_at":"-:1:2","nfkd":"no","nfkd_at":"-:1:2")"},
        {"tabs", "\tx\t\n12345678\t.",
         R"("bytes":14,"code_points":14,"graphemes":14,"words":2,"lines":2,"widest_line":17,"width":33)"},
        {"emoji presentation", "\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x9D\xA4",
         R"("bytes":9,"code_points":3,"graphemes":2,"words":0,"lines":1,"widest_line":3,"width":3)"},
        {"invisible", "\xE2\x80\x8B\xCC\x81",
         R"("bytes":5,"code_points":2,"graphemes":2,"words":0,"lines":1,"widest_line":0,"width":0)",
         R"("nfc":"yes","nfd":"yes","nfkc":"yes","nfkd":"yes")"},
    });
}

TEST(Measure, NormalizationForms) {
    expectMeasures({
        {"precomposed", "ok\n\xC3\xA9",
         R"("bytes":5,"code_points":4,"graphemes":4,"words":2,"lines":2,"widest_line":2,"width":3)",
         R"("nfc":"yes","nfd":"no","nfd_at":"-:2:1","nfkc":"yes","nfkd":"no","nfkd_at":"-:2:1")"},
        {"compatibility", "x \xEF\xAC\x81",
         R"("bytes":5,"code_points":3,"graphemes":3,"words":2,"lines":1,"widest_line":3,"width":3)",
         R"("nfc":"yes","nfd":"yes","nfkc":"no","nfkc_at":"-:1:3","nfkd":"no","nfkd_at":"-:1:3")"},
        {"marks out of order", "a\xCC\x81\xCC\x96",
         R"("bytes":5,"code_points":3,"graphemes":1,"words":1,"lines":1,"widest_line":1,"width":1)",
         R"("nfc":"no","nfc_at":"-:1:1","nfd":"no","nfd_at":"-:1:2","nfkc":"no","nfkc_at":"-:1:1","nfkd":"no","nfkd_at":"-:1:2")"},
    });
}

// A long run of combining marks: memory stays bounded, and the form that
// would need the whole run says so rather than guess.
TEST(Measure, LongSegmentIsReportedAsCut) {
    std::string input = "a";
    for (int i = 0; i < 100000; ++i) input += "\xCC\x88";
    const RunResult r = runTallix({.args = {"--measure", "--json"}, .stdinBytes = input});
    EXPECT_EQ(measuresOf(r.out),
              measuresJson(
                  R"("bytes":200001,"code_points":100001,"graphemes":1,"words":1,"lines":1,"widest_line":1,"width":1)",
                  R"("nfc":"unknown","nfc_at":"-:1:1","nfd":"yes","nfkc":"unknown","nfkc_at":"-:1:1","nfkd":"yes")"));
    EXPECT_EQ(r.status, 0);
}

// Units across the places where input is cut: the end of the 64 KiB read
// buffer, the byte-order mark, and the border between two inputs.
TEST(Measure, UnitsAcrossBoundaries) {
    Files files;
    const std::string pad(65535, 'a');
    files.write("crlf.txt", pad + "\r\nb");                 // CR last in the first buffer, LF first in the next
    files.write("mark.txt", pad.substr(2) + " e\xCC\x81");  // the mark's two bytes straddle the buffers
    files.write("bom.txt", "\xEF\xBB\xBF\xCC\x81x");        // a mark right after the byte-order mark
    files.write("utf16.txt", std::string("\xFF\xFE"
                                         "e\0\x01\x03",
                                         6));
    files.write("one.txt", "word e");
    files.write("two.txt", std::string("\xCC\x81") + "more\n");
    struct Want {
        std::vector<std::string> names;
        std::string counts, forms;
    };
    const Want cases[] = {
        {{"crlf.txt"},
         R"("bytes":65538,"code_points":65538,"graphemes":65537,"words":2,"lines":2,"widest_line":65535,"width":65536)",
         ""},
        {{"mark.txt"},
         R"("bytes":65537,"code_points":65536,"graphemes":65535,"words":2,"lines":1,"widest_line":65535,"width":65535)",
         R"("nfc":"no","nfc_at":"MARK:1:65535","nfd":"yes","nfkc":"no","nfkc_at":"MARK:1:65535","nfkd":"yes")"},
        {{"bom.txt"}, R"("bytes":6,"code_points":2,"graphemes":2,"words":1,"lines":1,"widest_line":1,"width":1)", ""},
        {{"utf16.txt"},
         R"("bytes":6,"code_points":2,"graphemes":1,"words":1,"lines":1,"widest_line":1,"width":1)",
         R"("nfc":"no","nfc_at":"UTF16:1:1","nfd":"yes","nfkc":"no","nfkc_at":"UTF16:1:1","nfkd":"yes")"},
        // The mark opening two.txt starts a cluster of its own there: the
        // counts of the two inputs add up, and nothing joins across.
        {{"one.txt", "two.txt"},
         R"("bytes":13,"code_points":12,"graphemes":12,"words":3,"lines":2,"widest_line":6,"width":10)",
         ""},
    };
    for (const Want& w : cases) {
        std::vector<std::string> args = {"--measure", "--json"};
        for (const std::string& n : w.names) args.push_back(files.path(n));
        const RunResult r = runTallix({.args = args});
        std::string forms = w.forms;
        for (const auto& [tag, name] : {std::pair{"MARK", "mark.txt"}, std::pair{"UTF16", "utf16.txt"}}) {
            for (std::size_t at; (at = forms.find(tag)) != std::string::npos;)
                forms.replace(at, std::strlen(tag), files.path(name));
        }
        EXPECT_EQ(measuresOf(r.out), measuresJson(w.counts, forms)) << w.names[0];
        EXPECT_EQ(r.err, "") << w.names[0];
        EXPECT_EQ(r.status, 0) << w.names[0];
    }
}

// Per input in --per-file, and an input left out by --keep-going adds
// nothing to the total.
TEST(Measure, PerFileAndKeepGoing) {
    Files files;
    files.write("a.txt", "one\n");
    files.write("bad.txt", "x\xFF");
    files.write("b.txt", "e\xCC\x81");
    const RunResult r = runTallix({.args = {"--measure", "--json", "--per-file", "-k", files.path("a.txt"),
                                            files.path("bad.txt"), files.path("b.txt")}});
    const std::string a = R"("bytes":4,"code_points":4,"graphemes":4,"words":1,"lines":1,"widest_line":3,"width":3)";
    const std::string b = R"("bytes":3,"code_points":2,"graphemes":1,"words":1,"lines":1,"widest_line":1,"width":1)";
    const std::string total =
        R"("bytes":7,"code_points":6,"graphemes":5,"words":2,"lines":2,"widest_line":3,"width":4)";
    const std::string bForms = R"("nfc":"no","nfc_at":")" + files.path("b.txt") +
                               R"(:1:1","nfd":"yes","nfkc":"no","nfkc_at":")" + files.path("b.txt") +
                               R"(:1:1","nfkd":"yes")";
    std::vector<std::string> blocks;
    for (std::size_t at = 0; (at = r.out.find("\"measures\":", at)) != std::string::npos; ++at) {
        blocks.push_back(r.out.substr(at, r.out.find('}', at) - at + 1));
    }
    ASSERT_EQ(blocks.size(), 3u) << r.out;
    EXPECT_EQ(blocks[0] + "}\n", measuresJson(a));
    EXPECT_EQ(blocks[1] + "}\n", measuresJson(b, bForms));
    EXPECT_EQ(blocks[2] + "}\n", measuresJson(total, bForms));
    EXPECT_EQ(r.err,
              "level=ERROR msg=\"" + files.path("bad.txt") + ": invalid UTF-8 at byte 1\" line=1 column=2 bytes=ff\n");
    EXPECT_EQ(r.status, 1);
}

// Without --measure nothing changes, and a one-character run carries the
// measures in the summary of its detail report.
TEST(Measure, OnlyWithTheOption) {
    const RunResult plain = runTallix({.args = {"--json"}, .stdinBytes = "ab"});
    EXPECT_EQ(plain.out.find("measures"), std::string::npos);
    const RunResult one = runTallix({.args = {"--measure", "--json"}, .stdinBytes = "x"});
    EXPECT_EQ(one.out.substr(0, 9), "{\"chars\":");
    EXPECT_EQ(measuresOf(one.out),
              measuresJson(R"("bytes":1,"code_points":1,"graphemes":1,"words":1,"lines":1,"widest_line":1,"width":1)"));
}

}  // namespace
}  // namespace tallix::e2e
