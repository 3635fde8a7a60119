// A check over inputs that are not text: a binary file (a NUL early on) and
// one with bytes not valid in its encoding are skipped, told on standard
// error and recorded in each output form; --binary=error makes them fail;
// the exit status says found (2) before failed (1).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/expected.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// The start of a PNG file: its first byte is not UTF-8.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01", 20);
// A sound file's header: valid UTF-8 up to a NUL at byte 5.
const std::string kWav = std::string("RIFF$\0\0\0WAVEfmt \x10\0\0\0", 20);
// A finding, then a byte that is not UTF-8 at byte 10.
const std::string kBad = "caf\xC3\xA9 \xE2\x80\x8B\n\xFF";

const std::string kFound = "a.txt:1:2: invisible: U+200B ZERO WIDTH SPACE\nx<U+200B>\n ^\n";
const std::string kSkipped =
    "level=WARN msg=\"skipped: not text\" source=logo.png reason=\"invalid UTF-8 at byte 0\"\n"
    "level=WARN msg=\"skipped: not text\" source=a.wav reason=\"NUL at byte 5\"\n"
    "level=WARN msg=\"skipped: not text\" source=bad.txt reason=\"invalid UTF-8 at byte 10\"\n";
const std::string kCounts =
    "\"counts\":{\"bidi\":0,\"invisible\":1,\"confusable\":0,\"control\":0,\"nonchar\":0,\"unassigned\":0}";

void writeNotText(Files& files) {
    files.write("logo.png", kPng);
    files.write("a.wav", kWav);
    files.write("bad.txt", kBad);
    files.write("a.txt", "x\xE2\x80\x8B\n");
}

TEST(NotText, SkippedInEachForm) {
    Files files;
    writeNotText(files);
    const std::vector<std::string> inputs = {"logo.png", "a.wav", "bad.txt", "a.txt"};
    for (const char* jobs : {"-j1", "-j2"}) {
        std::vector<std::string> args = {"--check", jobs};
        args.insert(args.end(), inputs.begin(), inputs.end());
        expectRun({.args = args, .workDir = files.dir()}, {kFound, kSkipped, 2});

        args[0] = "--json";
        args.insert(args.begin(), "--check");
        expectRun({.args = args, .workDir = files.dir()},
                  {"{\"findings\":[{\"file\":\"a.txt\",\"line\":1,\"column\":2,\"byte\":1,\"cp\":\"U+200B\",\"name\":"
                   "\"ZERO WIDTH SPACE\",\"class\":\"invisible\",\"reason\":\"\"}]," +
                       kCounts +
                       ",\"files\":1,\"skipped\":[{\"file\":\"logo.png\",\"reason\":\"invalid UTF-8 at byte 0\"},"
                       "{\"file\":\"a.wav\",\"reason\":\"NUL at byte 5\"},"
                       "{\"file\":\"bad.txt\",\"reason\":\"invalid UTF-8 at byte 10\"}]}\n",
                   kSkipped, 2});
    }
    // From a list of names, as from git ls-files -z.
    expectRun({.args = {"--check", "--files0-from=-"},
               .stdinBytes = std::string("logo.png\0a.wav\0bad.txt\0a.txt\0", 29),
               .workDir = files.dir()},
              {kFound, kSkipped, 2});
}

TEST(NotText, SarifNotifications) {
    Files files;
    writeNotText(files);
    // The log of the text file alone, with the run's invocation added.
    const RunResult alone = runIn(files, {"--sarif", "a.txt"});
    ASSERT_EQ(alone.status, 2);
    const std::string tail = "]}]}\n";
    ASSERT_TRUE(alone.out.ends_with(tail));
    expectRun({.args = {"--sarif", "logo.png", "a.wav", "bad.txt", "a.txt"}, .workDir = files.dir()},
              {alone.out.substr(0, alone.out.size() - tail.size()) +
                   "],\"invocations\":[{\"executionSuccessful\":true,\"toolExecutionNotifications\":["
                   "{\"level\":\"warning\",\"message\":{\"text\":\"skipped: not text: invalid UTF-8 at byte 0\"},"
                   "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"logo.png\"}}}]},"
                   "{\"level\":\"warning\",\"message\":{\"text\":\"skipped: not text: NUL at byte 5\"},"
                   "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"a.wav\"}}}]},"
                   "{\"level\":\"warning\",\"message\":{\"text\":\"skipped: not text: invalid UTF-8 at byte 10\"},"
                   "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"bad.txt\"}}}]}]}]}]}\n",
               kSkipped, 2});
}

TEST(NotText, SarifRecordsWhatCouldNotBeRead) {
    Files files;
    writeNotText(files);
    const RunResult alone = runIn(files, {"--sarif", "a.txt"});
    const std::string tail = "]}]}\n";
    ASSERT_TRUE(alone.out.ends_with(tail));
    const std::string results = alone.out.substr(0, alone.out.size() - tail.size());
    const std::string missing =
        "{\"level\":\"error\",\"message\":{\"text\":\"open failed: path gone.txt: open gone.txt: No such file or "
        "directory\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"gone.txt\"}}}]}";
    const std::string missingLog =
        "level=ERROR msg=\"open failed: path gone.txt: open gone.txt: No such file or directory\"\n";
    // With --keep-going, every input left out, in input order: skipped
    // ones warned of, unreadable ones as errors that make the execution
    // unsuccessful.
    expectRun(
        {.args = {"--sarif", "-k", "logo.png", "gone.txt", "a.txt"}, .workDir = files.dir()},
        {results +
             "],\"invocations\":[{\"executionSuccessful\":false,\"toolExecutionNotifications\":["
             "{\"level\":\"warning\",\"message\":{\"text\":\"skipped: not text: invalid UTF-8 at byte 0\"},"
             "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"logo.png\"}}}]}," +
             missing + "]}]}]}\n",
         "level=WARN msg=\"skipped: not text\" source=logo.png reason=\"invalid UTF-8 at byte 0\"\n" + missingLog, 2});
    // Failed as not text with --binary=error: an error too. Without
    // --keep-going the run ends at the first failure, which is recorded.
    expectRun({.args = {"--sarif", "--binary=error", "-k", "bad.txt", "a.txt"}, .workDir = files.dir()},
              {results + "],\"invocations\":[{\"executionSuccessful\":false,\"toolExecutionNotifications\":["
                         "{\"level\":\"error\",\"message\":{\"text\":\"bad.txt: invalid UTF-8 at byte 10\"},"
                         "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"bad.txt\"}}}]}]}]}]}\n",
               "level=ERROR msg=\"bad.txt: invalid UTF-8 at byte 10\" line=2 column=1 bytes=ff\n", 2});
    const RunResult stopped = runIn(files, {"--sarif", "a.txt", "gone.txt", "a.txt"});
    EXPECT_EQ(stopped.status, 2);
    EXPECT_EQ(stopped.err, missingLog);
    EXPECT_TRUE(
        stopped.out.ends_with("\"executionSuccessful\":false,\"toolExecutionNotifications\":[" + missing + "]}]}]}\n"))
        << stopped.out;
}

TEST(NotText, WhatStaysText) {
    Files files;
    // UTF-16LE without a mark: its NULs fall as UTF-16's, so it is read
    // and warned of as before.
    files.write("wide.txt", std::string("h\0i\0\n\0", 6));
    // A NUL after the first 64 KiB is a control character of a text.
    files.write("late.txt", std::string(70000, 'a') + '\0' + "\n");
    expectRun({.args = {"--check=bidi", "wide.txt"}, .workDir = files.dir()},
              {"", "level=WARN msg=\"input looks like UTF-16LE; use --encoding\" source=wide.txt nuls=3\n", 0});
    expectRun({.args = {"--check", "--json", "late.txt"}, .workDir = files.dir()},
              {"{\"findings\":[{\"file\":\"late.txt\",\"line\":1,\"column\":70001,\"byte\":70000,\"cp\":\"U+0000\","
               "\"name\":\"NULL\",\"class\":\"control\",\"reason\":\"\"}],\"counts\":{\"bidi\":0,\"invisible\":0,"
               "\"confusable\":0,\"control\":1,\"nonchar\":0,\"unassigned\":0},\"files\":1}\n",
               "", 2});
}

// Damage at the very end of a large file with many findings (more than
// are held in memory) leaves the whole file out, whether it is read whole
// or in pieces, from a file or standard input, with or without
// --keep-going; without the damage, all its findings are reported alike.
TEST(NotText, DamagedAtTheEndOfALargeFile) {
    Files files;
    std::string text;
    for (int line = 0; line < 6000; ++line) {
        text += "x\xE2\x80\x8By " + std::string(96, 'w') + "\n";
    }
    files.write("good.txt", text);
    files.write("late.txt", text + "\xFF");
    const std::string reason = "invalid UTF-8 at byte " + std::to_string(text.size());
    const RunResult good = runIn(files, {"--check", "-j1", "good.txt"});
    ASSERT_EQ(good.status, 2);
    ASSERT_EQ(std::count(good.out.begin(), good.out.end(), '\n'), 3 * 6000);
    for (const char* jobs : {"-j1", "-j2"}) {
        SCOPED_TRACE(jobs);
        expectRun({.args = {"--check", jobs, "good.txt"}, .workDir = files.dir()}, {good.out, "", 2});
        expectRun({.args = {"--check", jobs, "-k", "good.txt"}, .workDir = files.dir()}, {good.out, "", 2});
        for (const bool keepGoing : {false, true}) {
            std::vector<std::string> args = {"--check", jobs, "late.txt"};
            if (keepGoing) args.emplace_back("-k");
            expectRun({.args = args, .workDir = files.dir()},
                      {"", "level=WARN msg=\"skipped: not text\" source=late.txt reason=\"" + reason + "\"\n", 0});
        }
        expectRun({.args = {"--check", jobs}, .stdinBytes = text + "\xFF", .workDir = files.dir()},
                  {"", "level=WARN msg=\"skipped: not text\" source=- reason=\"" + reason + "\"\n", 0});
    }
}

TEST(NotText, BinaryErrorFails) {
    Files files;
    writeNotText(files);
    // The first input that is not text ends the check, as any failure (its
    // findings, here none, written as they come).
    expectRun({.args = {"--check=invisible", "--binary=error", "a.txt", "a.wav", "bad.txt"}, .workDir = files.dir()},
              {kFound, "level=ERROR msg=\"a.wav: NUL at byte 5\" line=1 column=6 bytes=00\n", 2});
    expectRun({.args = {"--binary=error", "bad.txt"}, .workDir = files.dir()},
              {"bad.txt:1:6: invisible: U+200B ZERO WIDTH SPACE\ncaf\xC3\xA9 <U+200B>\n     ^\n",
               "level=ERROR msg=\"bad.txt: invalid UTF-8 at byte 10\" line=2 column=1 bytes=ff\n", 2});
    // With -k each is told and left out; nothing found: status 1.
    expectRun({.args = {"--check", "--binary=error", "-k", "logo.png", "a.wav"}, .workDir = files.dir()},
              {"",
               "level=ERROR msg=\"logo.png: invalid UTF-8 at byte 0\" line=1 column=1 bytes=89\n"
               "level=ERROR msg=\"a.wav: NUL at byte 5\" line=1 column=6 bytes=00\n",
               1});
    expectRun({.args = {"--check", "--binary=maybe"}},
              {"", "invalid argument for flag `--binary' (expected skip or error): `maybe'\n", 1});
}

TEST(NotText, StatusFoundBeforeFailed) {
    Files files;
    writeNotText(files);
    expectRun({.args = {"--check", "-k", "missing.txt", "a.txt"}, .workDir = files.dir()}, {kFound, kMissingTxt, 2});
    expectRun(
        {.args = {"--check", "-k", "missing.txt", "logo.png"}, .workDir = files.dir()},
        {"", kMissingTxt + "level=WARN msg=\"skipped: not text\" source=logo.png reason=\"invalid UTF-8 at byte 0\"\n",
         1});
    expectRun({.args = {"--check", "logo.png"}, .workDir = files.dir()},
              {"", "level=WARN msg=\"skipped: not text\" source=logo.png reason=\"invalid UTF-8 at byte 0\"\n", 0});
}

}  // namespace
}  // namespace tallix::e2e
