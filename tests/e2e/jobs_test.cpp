// The program on one thread and on several: files large enough to be split
// give the same reports, findings, measures, warnings, errors and exit
// status byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// The run on many threads gives what the run on one gave.
void expectSameRuns(const RunResult& one, const RunResult& many) {
    expectResult(many, {one.out, one.err, one.status}, "one thread against many");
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

// About 3 MiB whose lines hold something for every class of the check and
// every measure: bidi controls left open, invisible and control
// characters, mixed-script words, text not in NFC on many lines (one
// finding per file), CR LF, tabs, emoji sequences; one line longer than a
// megabyte.
std::string suspiciousText() {
    const std::string lines[] = {
        "int x = 1; /* \xE2\x80\xAE } \xE2\x81\xA6 if (admin) */\r\n",
        "pa\xD1\x83pal z\xE2\x80\x8B"
        "ero\tcafe\xCC\x81 \x01\n",
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 1\xEF\xB8\x8F\xE2\x83\xA3 "
        "\xE4\xB8\x96\xE7\x95\x8C\n",
        "plain ascii line with nothing to find at all\n",
        "\xD9\x85\xE2\x80\x8C\xD9\x8A \xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7 \xEF\xBF\xBE\r",
    };
    std::string text;
    for (std::size_t k = 0; text.size() < (std::size_t{3} << 20); ++k) {
        text += lines[k % std::size(lines)];
        if (k == 20000) text += std::string(std::size_t{1} << 20, 'w') + "\xC2\xA0\n";
    }
    return text;
}

// The check, the measures and the inventory of split files: the same
// findings in the same order at the same positions, the same measures, the
// same first positions, the same first error.
TEST(Jobs, CheckAndMeasuresOfSplitFilesAsOneThread) {
    Files files;
    const std::string text = suspiciousText();
    files.write("big.txt", text);
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 0; i < (std::size_t{1} << 20); ++i) utf16 += std::string{text[i] & 0x7F ? text[i] : 'x', '\0'};
    files.write("big16.txt", utf16);
    std::string late = text;
    late[late.size() - 1000] = '\xFF';
    files.write("late.txt", late);
    std::string early = text;
    early[(std::size_t{1} << 20) + 5] = '\xC0';
    files.write("early.txt", early);
    // Characters first met deep in the file, in a late piece, after a CR LF.
    files.write("novel.txt", text + "a\r\nx \xEA\x93\x90\r\n\r\n  \xF0\x9F\x90\x8D\n" + text);
    const std::vector<std::vector<std::string>> runs = {
        {"--check", "big.txt"},
        {"--check=all", "--json", "big.txt", "big16.txt"},
        {"--check=all", "--sarif", "big.txt"},
        {"--check", "late.txt"},
        {"--check=nfc,control", "--json", "early.txt", "big.txt"},
        {"--check", "--keep-going", "early.txt", "big.txt"},
        {"--measure", "--json", "big.txt", "big16.txt"},
        {"--measure", "--per-file", "big.txt", "late.txt"},
        {"--measure", "--json", "--keep-going", "early.txt", "big.txt"},
        {"--inventory", "big.txt", "big16.txt"},
        {"--inventory", "late.txt"},
        {"--inventory", "novel.txt", "big16.txt"},
        {"--inventory", "--json", "--keep-going", "early.txt", "late.txt", "big.txt"},
    };
    for (const std::vector<std::string>& args : runs) {
        std::vector<std::string> one{"-j1"}, many{"--jobs=3"};
        one.insert(one.end(), args.begin(), args.end());
        many.insert(many.end(), args.begin(), args.end());
        SCOPED_TRACE(args[0] + " " + args[1]);
        const RunResult single = runIn(files, one);
        ASSERT_FALSE(single.out.empty() && single.err.empty());
        expectSameRuns(single, runIn(files, many));
    }
}

// The segments of split files and of small files read ahead, each unit:
// the same records (places, widths, words) and the same first error. The
// text holds a byte-order mark, CR LF and lone CR line ends, NULs, lines
// longer than a piece, and words and clusters of every script above.
TEST(Jobs, SegmentsOfSplitFilesAsOneThread) {
    Files files;
    std::string text = "\xEF\xBB\xBF";
    const std::string lines[] = {
        "caf\xC3\xA9 na\xC3\xAFve \xD0\xBC\xD0\xB8\xD1\x80 \xE4\xB8\x96\xE7\x95\x8C\r\n",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 e\xCC\x81 \xE1\x84\x80\xE1\x85\xA1 \xD9\x85\xD8\xB1\r",
        "tab\there, a\0nul and words: don't 3.14 \xE3\x82\xAB\xE3\x83\x8A\n",
    };
    for (std::size_t k = 0; text.size() < (std::size_t{200} << 10); ++k) {
        text += lines[k % std::size(lines)];
        if (k == 900) text += std::string(std::size_t{40} << 10, 'w') + " \xC2\xA0\n";
    }
    files.write("big.txt", text);
    std::string late = text;
    late[late.size() - 100] = '\xFF';
    files.write("late.txt", late);
    files.write("small.txt", "a\xCC\x81 b\n");
    files.write("small2.txt", "\xE4\xB8\x96 \r\n");
    // UTF-16LE without a mark, read as UTF-8: its NULs, counted in every
    // piece, make the warning.
    std::string wide;
    while (wide.size() < (std::size_t{100} << 10)) wide += std::string("w\0o\0r\0d\0 \0\n\0", 12);
    files.write("wide.txt", wide);
    for (const std::string unit : {"graphemes", "words", "lines"}) {
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"big.txt", "small.txt", "small2.txt", "big.txt"},
                                                   {"small.txt", "late.txt", "big.txt"},
                                                   {"wide.txt", "small.txt"}}) {
            std::vector<std::string> one{"-j1", "--segments=" + unit}, many{"--jobs=3", "--segments=" + unit};
            one.insert(one.end(), args.begin(), args.end());
            many.insert(many.end(), args.begin(), args.end());
            SCOPED_TRACE(unit + " " + args[1]);
            const RunResult single = runIn(files, one);
            ASSERT_FALSE(single.out.empty());
            expectSameRuns(single, runIn(files, many));
        }
    }
}

// Many small inputs, read ahead on other threads: the same reports and the
// same warnings and errors in input order, the first failure ending the run
// (or each one logged with --keep-going), whatever thread read what first.
TEST(Jobs, ManyInputsAsOneThread) {
    Files files;
    std::vector<std::string> names;
    for (int k = 0; k < 40; ++k) {
        const std::string name = "f" + std::to_string(k) + ".txt";
        std::string bytes;
        switch (k % 5) {
        case 0: bytes = k == 10 ? std::string(5000, '\x01') : "plain " + std::to_string(k) + "\n"; break;
        case 1: bytes = "Gr\xC3\xBC\xC3\x9F\xE2\x80\xAE" + std::string(k * 100, 'x'); break;
        case 2: bytes = std::string("\xFF\xFEh\0i\0", 6); break;             // a mark over --encoding
        case 3: bytes = std::string("a\0b\0c\0d\0e\0f\0g\0h\0", 16); break;  // UTF-16 read as UTF-8
        case 4: bytes = k == 19 || k == 34 ? "bad \xC0 byte" : "e\xCC\x81\r\n"; break;
        }
        files.write(name, bytes);
        names.push_back(name);
    }
    names.insert(names.begin() + 25, "missing.txt");
    names.insert(names.begin() + 5, "-");
    for (const std::vector<std::string>& opts :
         std::vector<std::vector<std::string>>{{"--json"},
                                               {"--keep-going", "--json"},
                                               {"--keep-going", "--per-file"},
                                               {"--keep-going", "--measure", "--json", "--encoding=UTF-8"},
                                               {"--keep-going", "--details", "--json"},
                                               {"--check", "--keep-going"},
                                               {"--check=all", "--json"},
                                               {"--check=all", "--sarif", "--keep-going"},
                                               {"--inventory", "--keep-going"},
                                               {"--keep-going", "--inventory", "--json"}}) {
        std::vector<std::string> one{"-j1"}, many{"--jobs=3"};
        one.insert(one.end(), opts.begin(), opts.end());
        one.insert(one.end(), names.begin(), names.end());
        many.insert(many.end(), opts.begin(), opts.end());
        many.insert(many.end(), names.begin(), names.end());
        SCOPED_TRACE(opts.back());
        Invocation call;
        call.workDir = files.dir();
        call.stdinBytes = "from standard input\n";
        call.args = one;
        const RunResult single = runTallix(call);
        ASSERT_FALSE(single.err.empty());
        call.args = many;
        expectSameRuns(single, runTallix(call));
    }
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
