// A check against a baseline, an earlier check's JSON or SARIF output: only
// new findings are written and counted, findings stay known when their lines
// move, each finding of the baseline covers one, and a baseline that cannot
// be read is an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// Two zero width spaces and a homoglyph; then the same text with a line
// added above, a third zero width space on a copy of a line, and a line
// whose text changed.
const std::string kBefore = "a\xE2\x80\x8B = 1;\nuser = p\xD0\xB0ypal;\nb\xE2\x80\x8B = 2;\n";
const std::string kAfter =
    "// new first line\na\xE2\x80\x8B = 1;\nuser = p\xD0\xB0ypal;\nb\xE2\x80\x8B = 2;\nb\xE2\x80\x8B = 2;\n"
    "user = p\xD0\xB0ypal();\n";

TEST(Baseline, OnlyNewFindingsInEachForm) {
    Files files;
    files.write("a.c", kBefore);
    for (const char* form : {"--json", "--sarif"}) {
        const RunResult base = runIn(files, {"--check", form, "a.c"});
        ASSERT_EQ(base.status, 2) << base.err;
        files.write("base", base.out);
        files.write("a.c", kAfter);
        // Without line texts in the baseline: two findings of each kind in
        // a.c are covered wherever they are; the third zero width space and
        // the second homoglyph are new.
        expectRun({.args = {"--check", "--baseline=base", "a.c"}, .workDir = files.dir()},
                  {"a.c:5:2: invisible: U+200B ZERO WIDTH SPACE\nb<U+200B> = 2;\n ^\n"
                   "a.c:6:9: confusable: U+0430 CYRILLIC SMALL LETTER A (confusable with 'a')\n"
                   "user = p<U+0430>ypal();\n        ^\n",
                   "", 2});
        files.write("a.c", kBefore);
        expectRun({.args = {"--check", "--baseline=base", "a.c"}, .workDir = files.dir()}, {"", "", 0});
    }
}

TEST(Baseline, LineHashesMatchTheTextOfTheLine) {
    Files files;
    files.write("a.c", kBefore);
    files.write("empty.json", "{\"findings\":[]}");
    // A run with a baseline writes line hashes: a baseline that matches on
    // the text of each line too.
    const RunResult base = runIn(files, {"--check", "--json", "--baseline=empty.json", "a.c"});
    ASSERT_EQ(base.status, 2) << base.err;
    ASSERT_NE(base.out.find("\"line_hash\":\""), std::string::npos) << base.out;
    files.write("base.json", base.out);
    const RunResult sarif = runIn(files, {"--sarif", "--baseline=empty.json", "a.c"});
    ASSERT_NE(sarif.out.find("\"partialFingerprints\":{\"lineHash/v1\":\""), std::string::npos) << sarif.out;
    files.write("base.sarif", sarif.out);
    files.write("a.c", kAfter);
    for (const char* baseline : {"--baseline=base.json", "--baseline=base.sarif"}) {
        // The moved lines are known; the copied line and the changed one are
        // new, the changed one although a homoglyph of that line was known.
        expectRun({.args = {"--check", baseline, "a.c"}, .workDir = files.dir()},
                  {"a.c:5:2: invisible: U+200B ZERO WIDTH SPACE\nb<U+200B> = 2;\n ^\n"
                   "a.c:6:9: confusable: U+0430 CYRILLIC SMALL LETTER A (confusable with 'a')\n"
                   "user = p<U+0430>ypal();\n        ^\n",
                   "", 2});
    }
    // The counts and files of the document are those of the new findings.
    const RunResult json = runIn(files, {"--check", "--json", "--baseline=base.json", "a.c"});
    EXPECT_EQ(json.status, 2);
    EXPECT_NE(json.out.find("\"counts\":{\"bidi\":0,\"invisible\":1,\"confusable\":1,"), std::string::npos) << json.out;
}

TEST(Baseline, UnreadableBaselineIsAnError) {
    Files files;
    files.write("a.c", kBefore);
    files.write("report.json", "{\"chars\":5}");
    files.write("cut.json", "{\"findings\":[");
    const std::pair<std::string, std::string> cases[] = {
        {"--baseline=missing.json",
         "level=ERROR msg=\"baseline: open failed: path missing.json: open missing.json: No such file or "
         "directory\"\n"},
        {"--baseline=report.json",
         "level=ERROR msg=\"baseline report.json: not the JSON or SARIF output of a check: no \\\"findings\\\" or "
         "\\\"runs\\\"\"\n"},
        {"--baseline=cut.json", ""},
    };
    for (const auto& [option, err] : cases) {
        const RunResult r = runIn(files, {option, "a.c"});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.out, "") << option;
        if (!err.empty()) {
            EXPECT_EQ(r.err, err) << option;
        } else {
            EXPECT_TRUE(r.err.starts_with("level=ERROR msg=\"baseline cut.json: not JSON: ")) << r.err;
        }
    }
}

}  // namespace
}  // namespace tallix::e2e
