// The program on one thread and on several: files large enough to be split
// give the same reports, warnings, errors and exit status byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"

namespace tallix::e2e {
namespace {

RunResult runIn(const Files& files, std::vector<std::string> args) {
    Invocation call;
    call.args = std::move(args);
    call.workDir = files.dir();
    return runTallix(call);
}

void expectSameRuns(const RunResult& one, const RunResult& many) {
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(many.status, one.status);
}

// About 3 MiB of mixed text: several chunks of a few threads.
std::string bigText() {
    std::string unit = "Grüße, мир! 世界 \xF0\x9F\x98\x80 \xE2\x82\xAC ascii\r\n";
    std::string text;
    while (text.size() < (std::size_t{3} << 20)) text += unit;
    return text;
}

TEST(Jobs, SplitFilesReportAsOneThread) {
    Files files;
    const std::string text = bigText();
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 0; i < text.size() / 2 && i < (std::size_t{1} << 20); ++i) {
        utf16 += std::string{text[i] & 0x7F ? text[i] : 'x', '\0'};
    }
    utf16 += std::string("\x3D\xD8\x00\xDE", 4);
    files.write("big.txt", text);
    files.write("big16.txt", utf16);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"big.txt"}, {"--json", "big.txt", "big16.txt"}, {"--json", "--encoding=UTF-16BE", "big16.txt"}}) {
        std::vector<std::string> one{"-j1"}, many{"--jobs=3"};
        one.insert(one.end(), args.begin(), args.end());
        many.insert(many.end(), args.begin(), args.end());
        SCOPED_TRACE(args.back());
        const RunResult single = runIn(files, one);
        ASSERT_EQ(single.status, 0) << single.err;
        expectSameRuns(single, runIn(files, many));
    }
}

// An error near the end and one at the start: the first one is reported,
// whatever thread meets its error first.
TEST(Jobs, FirstErrorInInputOrder) {
    Files files;
    std::string text = bigText();
    text[1] = '\xFF';
    text[text.size() - 3] = '\xC0';
    files.write("bad.txt", text);
    const RunResult single = runIn(files, {"-j1", "bad.txt"});
    EXPECT_NE(single.err.find("bad.txt: invalid UTF-8 at byte 1"), std::string::npos) << single.err;
    expectSameRuns(single, runIn(files, {"-j", "4", "bad.txt"}));
}

// More threads than bytes, and the details of a small file.
TEST(Jobs, MoreThreadsThanBytes) {
    Files files;
    files.write("tiny.txt", "a\xC3\xA9");
    expectSameRuns(runIn(files, {"-j1", "--details", "--json", "tiny.txt"}),
                   runIn(files, {"-j1024", "--details", "--json", "tiny.txt"}));
}

}  // namespace
}  // namespace tallix::e2e
