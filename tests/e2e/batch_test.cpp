// Runs over many inputs: leaving out the ones that fail, reading the names
// from a NUL-separated list, a report per input, the hint for UTF-16 or
// UTF-32 read as UTF-8, where decoding failed, and the colour of the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/expected.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// The JSON object `doc` (one line) with `member` put first inside it.
std::string withFirstMember(const std::string& doc, const std::string& member) {
    return "{" + member + "," + doc.substr(1);
}

// A SARIF log of the inputs read in full, with the inputs that could not be
// read (URI and error) as its invocation's error notifications.
std::string withFailures(const std::string& sarif, const std::vector<std::pair<std::string, std::string>>& failed) {
    const std::string tail = "]}]}\n";
    EXPECT_TRUE(sarif.ends_with(tail)) << sarif;
    std::string out = sarif.substr(0, sarif.size() - tail.size()) +
                      "],\"invocations\":[{\"executionSuccessful\":false,\"toolExecutionNotifications\":[";
    for (const auto& [uri, error] : failed) {
        if (&uri != &failed.front().first) out += ",";
        out += "{\"level\":\"error\",\"message\":{\"text\":\"" + error +
               "\"},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"" + uri + "\"}}}]}";
    }
    return out + "]}]}]}\n";
}

TEST(KeepGoing, ReportsTheInputsReadInFull) {
    Files f;
    f.write("good.txt", "AB\n");
    f.write("bad.txt", "ok\nA\xE2\x80\x8B\xFF");  // a finding before the bad byte
    f.write("more.txt", "\xC3\xA9t\xC3\xA9\xE2\x80\x8B");
    std::filesystem::create_directory(f.path("dir"));
    const std::string errors = kMissingTxt +
                               "level=ERROR msg=\"dir: read at byte 0: read dir: Is a directory\"\n"
                               "level=ERROR msg=\"bad.txt: invalid UTF-8 at byte 7\" line=2 column=3 bytes=ff\n";
    const std::vector<std::string> modes[] = {
        {},
        {"--json"},
        {"--details"},
        {"--details", "--json"},
        // (A check skips an input that is not text unless told to fail it.)
        {"--check", "--binary=error"},
        {"--check", "--binary=error", "-j1"},
        {"--check", "--binary=error", "--json"},
        {"--check", "--binary=error", "--sarif"},
        {"--inventory"},
        {"--inventory", "--json"},
    };
    for (const std::vector<std::string>& mode : modes) {
        std::vector<std::string> args = mode;
        for (const char* a : {"-k", "good.txt", "missing.txt", "dir", "bad.txt", "more.txt"}) args.emplace_back(a);
        std::vector<std::string> goodOnly = mode;
        for (const char* a : {"good.txt", "more.txt"}) goodOnly.emplace_back(a);
        const RunResult want = runIn(f, goodOnly);
        ASSERT_NE(want.status, 1);
        // A check that found something says so before that an input failed;
        // a SARIF log records the inputs it could not read.
        const bool sarif = std::find(mode.begin(), mode.end(), "--sarif") != mode.end();
        const std::string out =
            sarif ? withFailures(want.out, {{"missing.txt",
                                             "open failed: path missing.txt: open missing.txt: No such "
                                             "file or directory"},
                                            {"dir", "dir: read at byte 0: read dir: Is a directory"},
                                            {"bad.txt", "bad.txt: invalid UTF-8 at byte 7"}})
                  : want.out;
        expectResult(runIn(f, args), {out, errors, want.status == 2 ? 2 : 1}, describeArgs({.args = args}));
    }
    // Nothing failed: nothing changes.
    const RunResult plain = runIn(f, {"good.txt", "more.txt"});
    expectResult(runIn(f, {"--keep-going", "good.txt", "more.txt"}), {plain.out, "", 0}, "all good");
    // Every input failed: an empty report.
    expectResult(
        runIn(f, {"-k", "--json", "bad.txt"}),
        {kEmptyAggregate, "level=ERROR msg=\"bad.txt: invalid UTF-8 at byte 7\" line=2 column=3 bytes=ff\n", 1},
        "all bad");
}

TEST(KeepGoing, HoldsTheFindingsOfALargeInput) {
    // More findings than are held in memory, in a file large enough to be
    // checked in pieces on two threads.
    std::string big;
    for (int i = 0; i < 6000; ++i) big += std::string(100, 'a') + "\xE2\x80\x8B\n";
    Files f;
    f.write("big.txt", big);
    f.write("bigbad.txt", big + "\xFF");
    f.write("good.txt", "\xE2\x80\x8B");
    const std::string error = "level=ERROR msg=\"bigbad.txt: invalid UTF-8 at byte " + std::to_string(big.size()) +
                              "\" line=6001 column=1 bytes=ff\n";
    for (const char* jobs : {"-j1", "-j2"}) {
        for (const char* form : {"--check", "--sarif"}) {
            std::vector<std::string> mode = form == std::string("--check")
                                                ? std::vector<std::string>{form, jobs}
                                                : std::vector<std::string>{"--check", form, jobs};
            const auto with = [&](std::vector<std::string> more) {
                std::vector<std::string> args = mode;
                args.insert(args.end(), more.begin(), more.end());
                return args;
            };
            const RunResult all = runIn(f, with({"big.txt", "good.txt"}));
            ASSERT_EQ(all.status, 2);
            expectResult(runIn(f, with({"-k", "big.txt", "good.txt"})), {all.out, "", 2}, std::string(jobs) + form);
            const std::string goodOnly = runIn(f, with({"good.txt"})).out;
            // Skipped as not text, with or without -k: its findings held
            // and dropped all the same.
            const std::string skipped =
                "level=WARN msg=\"skipped: not text\" source=bigbad.txt reason=\"invalid UTF-8 at byte " +
                std::to_string(big.size()) + "\"\n";
            const RunResult skip = runIn(f, with({"bigbad.txt", "good.txt"}));
            EXPECT_EQ(skip.err, skipped) << jobs << form;
            EXPECT_EQ(skip.status, 2) << jobs << form;
            EXPECT_EQ(runIn(f, with({"-k", "bigbad.txt", "good.txt"})).out, skip.out) << jobs << form;
            if (form == std::string("--check")) {
                EXPECT_EQ(skip.out, goodOnly) << jobs;
            }
            // Failed with --binary=error, found in good.txt: status 2.
            mode.push_back("--binary=error");
            const std::string failedOut =
                form == std::string("--sarif")
                    ? withFailures(goodOnly,
                                   {{"bigbad.txt", "bigbad.txt: invalid UTF-8 at byte " + std::to_string(big.size())}})
                    : goodOnly;
            expectResult(runIn(f, with({"-k", "bigbad.txt", "good.txt"})), {failedOut, error, 2},
                         std::string(jobs) + form + " bad");
        }
    }
}

TEST(FilesFrom, NamesSeparatedByNul) {
    Files f;
    f.write("with\nnewline.txt", "AB");
    f.write("with space.txt", "\xC3\xA9\xC3\xA8");
    f.write("-", "C");
    const RunResult want = runIn(f, {"--json", "with\nnewline.txt", "with space.txt", "./-"});
    ASSERT_EQ(want.status, 0);
    const std::string list = std::string("with\nnewline.txt\0with space.txt\0./-", 35);
    // From standard input, with or without a final NUL, and from a file.
    expectResult(runIn(f, {"--json", "--files0-from=-"}, list), {want.out, "", 0}, "stdin");
    expectResult(runIn(f, {"--json", "--files0-from", "-"}, list + '\0'), {want.out, "", 0}, "final NUL");
    f.write("list", list);
    expectResult(runIn(f, {"--json", "--files0-from=list"}, "ignored"), {want.out, "", 0}, "file");

    struct Case {
        std::vector<std::string> args;
        std::string stdinBytes;
        std::string out;
        std::string err;
        int status;
    };
    const Case cases[] = {
        // An empty list reads nothing, not standard input.
        {{"--json", "--files0-from=-"}, "", kEmptyAggregate, "", 0},
        {{"--files0-from=-"},
         std::string("a\0\0b", 4),
         "",
         "level=ERROR msg=\"-: empty file name at position 2\"\n",
         1},
        {{"--files0-from=-"}, std::string("\0", 1), "", "level=ERROR msg=\"-: empty file name at position 1\"\n", 1},
        {{"--files0-from=-"},
         std::string("-\0", 2),
         "",
         "level=ERROR msg=\"-: file name `-' at position 1 cannot name standard input, which holds the list\"\n",
         1},
        {{"--files0-from=nolist"},
         "",
         "",
         "level=ERROR msg=\"open failed: path nolist: open nolist: No such file or directory\"\n",
         1},
        {{"--files0-from=list", "x"}, "", "", "file operand `x' cannot be combined with flag `--files0-from'\n", 1},
        // A missing listed file is an input error like any other.
        {{"-k", "--json", "--files0-from=-"},
         std::string("gone\0with space.txt", 19),
         runIn(f, {"--json", "with space.txt"}).out,
         "level=ERROR msg=\"open failed: path gone: open gone: No such file or directory\"\n",
         1},
    };
    for (const Case& c : cases) expectResult(runIn(f, c.args, c.stdinBytes), {c.out, c.err, c.status}, c.err);
}

TEST(PerFile, EachInputThenTheTotal) {
    Files f;
    f.write("a.txt", "AB\n");
    f.write("b.txt", std::string("\xFF\xFE\xE9\x00\xE8\x00", 6));  // UTF-16LE with a mark
    f.write("empty.txt", "");

    // Text: each block is the input's own aggregate under its name.
    const RunResult a = runIn(f, {"a.txt"});
    const RunResult b = runIn(f, {"b.txt"});
    const RunResult total = runIn(f, {"a.txt", "empty.txt", "b.txt"});
    expectResult(runIn(f, {"--per-file", "a.txt", "empty.txt", "b.txt"}),
                 {"==> a.txt <==\n" + a.out + "\n==> empty.txt <==\n\n==> b.txt <==\n" + b.out +
                      "\n==> total: 3 inputs <==\n" + total.out,
                  "", 0},
                 "text");

    // JSON: the same documents, each led by the input's name.
    const RunResult aj = runIn(f, {"--json", "a.txt"});
    const RunResult bj = runIn(f, {"--json", "b.txt"});
    const RunResult totalj = runIn(f, {"--json", "a.txt", "b.txt"});
    const auto line = [](const std::string& s) { return s.substr(0, s.size() - 1); };
    expectResult(runIn(f, {"--per-file", "--json", "a.txt", "b.txt"}),
                 {"{\"files\":[" + withFirstMember(line(aj.out), "\"name\":\"a.txt\"") + "," +
                      withFirstMember(line(bj.out), "\"name\":\"b.txt\"") +
                      "],\"total\":" + totalj.out.substr(0, totalj.out.size() - 1) + "}\n",
                  "", 0},
                 "json");
    expectResult(runIn(f, {"--per-file", "--json"}, ""),
                 {"{\"files\":[{\"name\":\"-\",\"chars\":0}],\"total\":{\"chars\":0}}\n", "", 0}, "empty stdin");

    // With --keep-going, a failed input gets no block and is not counted.
    f.write("bad.txt", "\xFF");
    expectResult(runIn(f, {"--per-file", "-k", "bad.txt", "a.txt"}),
                 {"==> a.txt <==\n" + a.out + "\n==> total: 1 input <==\n" + a.out,
                  "level=ERROR msg=\"bad.txt: invalid UTF-8 at byte 0\" line=1 column=1 bytes=ff\n", 1},
                 "keep going");
}

TEST(WiderEncoding, WarnsOfUtf16AndUtf32ReadAsUtf8) {
    const std::string text = "Hello, world.\nA second line.\n";
    const auto widen = [](const std::string& s, int size, bool big) {
        std::string out;
        for (const char c : s) {
            std::string unit(static_cast<std::size_t>(size), '\0');
            unit[big ? unit.size() - 1 : 0] = c;
            out += unit;
        }
        return out;
    };
    const std::string n = std::to_string(text.size());
    const struct {
        std::string bytes;
        std::string err;
        std::string binary = "";  // why a check skips it
    } cases[] = {
        {widen(text, 2, false),
         "level=WARN msg=\"input looks like UTF-16LE; use --encoding\" source=- nuls=" + n + "\n"},
        {widen(text, 2, true),
         "level=WARN msg=\"input looks like UTF-16BE; use --encoding\" source=- nuls=" + n + "\n"},
        {widen(text, 4, false), "level=WARN msg=\"input looks like UTF-32LE; use --encoding\" source=- nuls=" +
                                    std::to_string(3 * text.size()) + "\n"},
        {widen(text, 4, true), "level=WARN msg=\"input looks like UTF-32BE; use --encoding\" source=- nuls=" +
                                   std::to_string(3 * text.size()) + "\n"},
        // NULs without the pattern, too few NULs, or a byte-order mark: no hint.
        {std::string("ab\0\0cd\0\0", 8), "", "NUL at byte 2"},
        {text + std::string("\0", 1), "", "NUL at byte " + n},
        {"\xEF\xBB\xBF" + widen(text, 2, false), ""},
    };
    const std::vector<std::string> modes[] = {
        {"--json"}, {"--check"}, {"--check", "--json"}, {"--check", "--sarif"}, {"--inventory"},
    };
    for (const std::vector<std::string>& mode : modes) {
        for (const auto& c : cases) {
            std::vector<std::string> explicitly = mode;
            explicitly.push_back("--encoding=UTF-8");
            const RunResult silent = runTallix({.args = explicitly, .stdinBytes = c.bytes});
            // An encoding asked for is taken as meant: no hint.
            EXPECT_EQ(silent.err, "") << mode[0];
            EXPECT_NE(silent.status, 1) << mode[0];
            // A check skips a guess with NULs in no such pattern as not text.
            if (mode[0] == "--check" && !c.binary.empty()) {
                const RunResult skipped = runTallix({.args = mode, .stdinBytes = c.bytes});
                EXPECT_EQ(skipped.err, "level=WARN msg=\"skipped: not text\" source=- reason=\"" + c.binary + "\"\n");
                EXPECT_EQ(skipped.status, 0);
                continue;
            }
            // The report itself is the same.
            expectResult(runTallix({.args = mode, .stdinBytes = c.bytes}), {silent.out, c.err, silent.status},
                         mode[0] + " " + c.err);
        }
    }

    // Named files: small ones read ahead on other threads warn in input
    // order; a large one read in pieces warns once, NULs counted across them.
    Files f;
    f.write("a.txt", text);
    f.write("u16.txt", widen(text, 2, false));
    std::string long16;
    while (long16.size() < (std::size_t{600} << 10)) long16 += widen(text, 2, false);
    f.write("long16.txt", long16);
    const auto warning = [](const std::string& source, std::size_t nuls) {
        return "level=WARN msg=\"input looks like UTF-16LE; use --encoding\" source=" + source +
               " nuls=" + std::to_string(nuls) + "\n";
    };
    const std::string small = warning("u16.txt", text.size());
    const std::string both = small + warning("long16.txt", long16.size() / 2) + small;
    // (The check of controls alone would find every NUL.)
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"--json"}, {"--check=bidi"}, {"--inventory"}}) {
        for (const char* jobs : {"-j1", "-j2"}) {
            std::vector<std::string> args = mode;
            for (const char* a : {jobs, "a.txt", "u16.txt", "long16.txt", "u16.txt"}) args.emplace_back(a);
            const RunResult r = runIn(f, args);
            EXPECT_EQ(r.err, both) << mode[0] << jobs;
            EXPECT_NE(r.status, 1) << mode[0] << jobs;
        }
    }
}

TEST(DecodingErrors, SayWhereTheBadBytesAre) {
    struct Case {
        std::vector<std::string> args;
        std::string bytes;
        std::string err;
    };
    const Case cases[] = {
        {{}, "one\r\ntwo\rthree\n\xC3\xA9\xE0\x80", "-: invalid UTF-8 at byte 17\" line=4 column=2 bytes=e080"},
        {{}, "\xEF\xBB\xBFx\xF4\x90\x80\x80", "-: invalid UTF-8 at byte 4\" line=1 column=2 bytes=f4908080"},
        {{"--encoding=UTF-16LE"},
         std::string("a\0\n\0b\0\x00\xDC", 8),
         "-: invalid UTF-16 at byte 6\" line=2 column=2 bytes=00dc"},
        {{}, std::string("\xFE\xFF\0a\xD8\x00\0b", 8), "-: invalid UTF-16 at byte 4\" line=1 column=2 bytes=d8000062"},
        {{"--encoding=UTF-16BE"},
         std::string("\0a\xD8\x3D", 4),
         "-: truncated UTF-16 surrogate at byte 2\" line=1 column=2 bytes=d83d"},
        {{"--encoding=UTF-32LE"},
         std::string("\r\0\0\0\n\0\0\0\0\0\x11\0", 12),
         "-: invalid UTF-32 at byte 8\" line=2 column=1 bytes=00001100"},
        {{"--encoding=UTF-32BE"},
         std::string("\0\0\0a\0\0", 6),
         "-: truncated UTF-32 at byte 4\" line=1 column=2 bytes=0000"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        expectResult(runTallix({.args = args, .stdinBytes = c.bytes}), {"", "level=ERROR msg=\"" + c.err + "\n", 1},
                     c.err);
    }
}

TEST(DecodingErrors, AtTheReadBufferBoundary) {
    // Lines of 99 letters: the code point at index i is on line i / 100 + 1,
    // column i % 100 + 1.
    const auto units = [](std::size_t count, int size) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) {
            std::string unit(static_cast<std::size_t>(size), '\0');
            unit[0] = i % 100 == 99 ? '\n' : 'a';
            out += unit;
        }
        return out;
    };
    struct Case {
        std::string encoding;
        std::string bytes;
        std::string err;
    };
    const Case cases[] = {
        {"", units(65535, 1) + "\xFF", "invalid UTF-8 at byte 65535\" line=656 column=36 bytes=ff"},
        {"", units(65536, 1) + "\xFF", "invalid UTF-8 at byte 65536\" line=656 column=37 bytes=ff"},
        {"", units(65537, 1) + "\xFF", "invalid UTF-8 at byte 65537\" line=656 column=38 bytes=ff"},
        // A sequence begun before the boundary and broken after it.
        {"", units(65535, 1) + "\xE2\x82" + "a", "invalid UTF-8 at byte 65535\" line=656 column=36 bytes=e282"},
        // A surrogate pair across the boundary is one code point.
        {"UTF-16LE", units(32767, 2) + std::string("\x3D\xD8\x00\xDE\x00\xDC", 6),
         "invalid UTF-16 at byte 65538\" line=328 column=69 bytes=00dc"},
        {"UTF-16LE",
         units(32767, 2) + std::string("\x3D\xD8"
                                       "A\0",
                                       4),
         "invalid UTF-16 at byte 65534\" line=328 column=68 bytes=3dd84100"},
        {"UTF-32LE", units(16384, 4) + std::string("\0\0\x11\0", 4),
         "invalid UTF-32 at byte 65536\" line=164 column=85 bytes=00001100"},
    };
    Files f;
    for (const Case& c : cases) {
        f.write("in.txt", c.bytes);
        for (const char* name : {"in.txt", "-"}) {
            std::vector<std::string> args{"--json", name};
            if (!c.encoding.empty()) args.push_back("--encoding=" + c.encoding);
            expectResult(runIn(f, args, name == std::string("-") ? c.bytes : ""),
                         {"", "level=ERROR msg=\"" + std::string(name) + ": " + c.err + "\n", 1}, c.err);
        }
    }
}

TEST(Colour, OptionAndEnvironment) {
    // An input error gives one log line; how it looks depends on where
    // standard error goes, --color, NO_COLOR and TERM.
    const std::string plain = "ERROR -: invalid UTF-8 at byte 0 line=\"1\" column=\"1\" bytes=\"ff\"\n";
    const std::string coloured =
        "\x1b[31mERROR\x1b[0m -: invalid UTF-8 at byte 0 \x1b[95mline\x1b[0m=\x1b[94m\"1\"\x1b[0m "
        "\x1b[95mcolumn\x1b[0m=\x1b[94m\"1\"\x1b[0m \x1b[95mbytes\x1b[0m=\x1b[94m\"ff\"\x1b[0m\n";
    const std::string keyValue = "level=ERROR msg=\"-: invalid UTF-8 at byte 0\" line=1 column=1 bytes=ff\n";
    struct Case {
        std::vector<std::string> args;
        bool tty;
        std::vector<std::pair<std::string, std::string>> env;
        std::string err;
    };
    const Case cases[] = {
        {{}, true, {}, coloured},
        {{}, false, {}, keyValue},
        {{}, true, {{"NO_COLOR", "1"}}, plain},
        {{}, true, {{"NO_COLOR", ""}}, coloured},
        {{}, true, {{"TERM", "dumb"}}, plain},
        {{"--color=never"}, true, {}, plain},
        {{"--color=never"}, false, {}, keyValue},
        {{"--color=auto"}, true, {}, coloured},
        {{"--color=auto"}, false, {}, keyValue},
        {{"--color=always"}, false, {}, coloured},
        {{"--color=always"}, true, {{"NO_COLOR", "1"}, {"TERM", "dumb"}}, coloured},
    };
    for (const Case& c : cases) {
        const RunResult r = runTallix({.args = c.args, .stdinBytes = "\xFF", .stderrTty = c.tty, .env = c.env});
        std::string what = c.tty ? "tty" : "pipe";
        for (const auto& a : c.args) what += " " + a;
        for (const auto& [k, v] : c.env) what += " " + k + "=" + v;
        expectResult(r, {"", c.err, 1}, what);
    }
}

}  // namespace
}  // namespace tallix::e2e
