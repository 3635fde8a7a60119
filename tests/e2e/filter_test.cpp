// The filters through the built program: --normalize and --strip write the
// text on standard output, byte for byte, in the output encoding; their
// clashes, errors and log lines; every column of the normalization
// conformance file through each form; the same bytes on one thread and on
// several; random texts against Node's String.prototype.normalize.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/expected.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"
#include "text/utf8.hpp"
#include "ucd/age.hpp"
#include "ucd/tables/decomp.inc"

namespace tallix::e2e {
namespace {

std::string infoLine(const std::string& cls, int count) {
    return "level=INFO msg=stripped class=" + cls + " count=" + std::to_string(count) + "\n";
}

// A Trojan-Source line, a zero-width space, a medium mathematical space, and text that
// keeps its invisible characters: an emoji ZWJ sequence, an emoji with its
// variation selector, a keycap, Persian words joined by ZWNJ.
const std::string kAttack =
    "/* \xE2\x80\xAE } \xE2\x81\xA6if (admin)\xE2\x81\xA9 \xE2\x81\xA6 */\n"
    "z\xE2\x80\x8B"
    "ero x\xE2\x81\x9F= 1;\n";
const std::string kAttackStripped = "/*  } if (admin)  */\nzero x= 1;\n";
const std::string kKept =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 \xE2\x9D\xA4\xEF\xB8\x8F "
    "1\xEF\xB8\x8F\xE2\x83\xA3 \xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xAE\xD9\x88\xD8\xA7\xD9\x87\xD9\x85 "
    "\xDA\xA9\xD8\xAA\xD8\xA7\xD8\xA8\xE2\x80\x8C\xD9\x87\xD8\xA7\n";

TEST(Filter, OutputsAndMessages) {
    Files files;
    files.write("a.txt", "cafe\xCC\x81\n");
    files.write("b.txt", "\xEF\xAC\x81 \xE2\x91\xA0\n");
    files.write("attack.c", kAttack);
    files.write("kept.txt", kKept);
    // "Å" in UTF-16LE with a mark, and a text with a bad byte on line 2.
    files.write("a16.txt", std::string("\xFF\xFE\x41\x00\x0A\x03\x0A\x00", 8));
    files.write("bad.txt", "ok\ncafe\xCC\x81 \xFFrest\n");
    const std::string badError = "level=ERROR msg=\"bad.txt: invalid UTF-8 at byte 10\" line=2 column=7 bytes=ff\n";
    // A bad byte inside a block of text long enough to be taken in bulk.
    std::string longOk = "ok\n", longNfc = "ok\n", longNfd = "ok\n";
    for (int i = 0; i < 8; ++i) {
        longOk += "\xD0\x9F\xD1\x80\xD0\xB8 caf\xC3\xA9 e\xCC\x81 ";
        longNfc += "\xD0\x9F\xD1\x80\xD0\xB8 caf\xC3\xA9 \xC3\xA9 ";
        longNfd += "\xD0\x9F\xD1\x80\xD0\xB8 cafe\xCC\x81 e\xCC\x81 ";
    }
    files.write("badlong.txt", longOk + "\xFF\xD0\x9F\xD1\x80\xD0\xB8 e\xCC\x81\n");
    const std::string badLongError =
        "level=ERROR msg=\"badlong.txt: invalid UTF-8 at byte 139\" line=2 column=97 bytes=ff\n";
    // Lines ended by CR LF, CR and LF in blocks taken in bulk.
    const auto crlf = [](const std::string& text) {
        const std::string row = text.substr(3);
        return "ok\r\n" + row + "\r\n" + row + "\r" + row + "\n\n" + row;
    };
    files.write("crlf.txt", crlf(longOk) + "\xFF\n");
    struct Case {
        std::vector<std::string> args;
        std::string in;
        Expected want;
    };
    const Case cases[] = {
        {{"--normalize=nfc"}, "cafe\xCC\x81 A\xCC\x8A\n", {"caf\xC3\xA9 \xC3\x85\n", "", 0}},
        {{"--normalize=nfd"}, "caf\xC3\xA9\n", {"cafe\xCC\x81\n", "", 0}},
        {{"--normalize=nfkc"}, "\xEF\xAC\x81 \xE2\x91\xA0 e\xCC\x81", {"fi 1 \xC3\xA9", "", 0}},
        {{"--normalize=nfkd"},
         "\xE2\x84\xAB\xEF\xAC\x81",
         {"A\xCC\x8A"
          "fi",
          "", 0}},
        // Marks put in canonical order; Hangul composed and decomposed.
        {{"--normalize", "nfc"}, "a\xCC\x81\xCC\xA3\n", {"\xE1\xBA\xA1\xCC\x81\n", "", 0}},
        {{"--normalize=nfc"}, "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", {"\xEA\xB0\x81", "", 0}},
        {{"--normalize=nfd"}, "\xEA\xB0\x81", {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "", 0}},
        // Inputs one after the other, as cat writes them.
        {{"--normalize=nfkc", "a.txt", "b.txt"}, "", {"caf\xC3\xA9\nfi 1\n", "", 0}},
        // A mark is kept, in the output encoding.
        {{"--normalize=nfc"},
         "\xEF\xBB\xBF"
         "e\xCC\x81",
         {"\xEF\xBB\xBF\xC3\xA9", "", 0}},
        {{"--normalize=nfc", "a16.txt"}, "", {"\xEF\xBB\xBF\xC3\x85\n", "", 0}},
        {{"--normalize=nfc", "--output-encoding=same", "a16.txt"},
         "",
         {std::string("\xFF\xFE\xC5\x00\x0A\x00", 6), "", 0}},
        {{"--normalize=nfd", "--output-encoding=utf-32be"}, "\xC3\xA9", {std::string("\0\0\0e\0\0\x03\x01", 8), "", 0}},
        {{"--normalize=nfd", "--output-encoding=UTF-16BE"},
         "\xF0\x9F\x98\x80",
         {std::string("\xD8\x3D\xDE\x00", 4), "", 0}},
        // Decoding errors: the usual message and status, what came before
        // the bad byte written.
        {{"--normalize=nfc", "bad.txt"}, "", {"ok\ncaf\xC3\xA9 ", badError, 1}},
        {{"--normalize=nfc", "-k", "bad.txt", "a.txt"}, "", {"ok\ncaf\xC3\xA9 caf\xC3\xA9\n", badError, 1}},
        {{"--normalize=nfc", "badlong.txt"}, "", {longNfc, badLongError, 1}},
        {{"--normalize=nfd", "badlong.txt"}, "", {longNfd, badLongError, 1}},
        {{"-j1", "--normalize=nfc", "crlf.txt"},
         "",
         {crlf(longNfc), "level=ERROR msg=\"crlf.txt: invalid UTF-8 at byte 553\" line=6 column=97 bytes=ff\n", 1}},
        {{"--strip=invisible", "bad.txt"}, "", {"ok\ncafe\xCC\x81 ", badError + infoLine("invisible", 0), 1}},
        // The warnings of the report: UTF-16 read as UTF-8.
        {{"--normalize=nfc"},
         std::string("A\0B\0C\0D\0\n\0", 10),
         {std::string("A\0B\0C\0D\0\n\0", 10),
          "level=WARN msg=\"input looks like UTF-16LE; use --encoding\" source=- nuls=5\n", 0}},
        // Stripping: the check's classes, its allow list, the counts logged.
        {{"--strip=bidi,invisible", "attack.c"},
         "",
         {kAttackStripped, infoLine("bidi", 4) + infoLine("invisible", 2), 0}},
        // Alone, invisible takes the bidi controls too, as --check=invisible does.
        {{"--strip=invisible", "--allow=U+205F", "attack.c"},
         "",
         {"/*  } if (admin)  */\nzero x\xE2\x81\x9F= 1;\n", infoLine("invisible", 5), 0}},
        {{"--strip=bidi,invisible,confusable,control,nonchar,unassigned,private,bom", "kept.txt"},
         "",
         {kKept,
          infoLine("bidi", 0) + infoLine("invisible", 0) + infoLine("confusable", 0) + infoLine("control", 0) +
              infoLine("nonchar", 0) + infoLine("unassigned", 0) + infoLine("private", 0) + infoLine("bom", 0),
          0}},
        {{"--strip=nonascii"},
         "caf\xC3\xA9 \xE2\x82\xAC"
         "1\n",
         {"caf 1\n", infoLine("nonascii", 2), 0}},
        {{"--strip=invisible,control", "kept.txt"}, "", {kKept, infoLine("invisible", 0) + infoLine("control", 0), 0}},
        // Stripped first, then normalized: the mark after the stripped
        // space joins the letter before it.
        {{"--strip=invisible", "--normalize=nfc"},
         "e\xE2\x80\x8B\xCC\x81\n",
         {"\xC3\xA9\n", infoLine("invisible", 1), 0}},
        // Options that do not go together, and bad values.
        {{"--normalize=nfc", "--json"}, "", {"", "flag `--normalize' cannot be combined with flag `--json'\n", 1}},
        {{"--strip=bidi", "--check"}, "", {"", "flag `--strip' cannot be combined with flag `--check'\n", 1}},
        {{"--normalize=nfd", "--details"},
         "",
         {"", "flag `--normalize' cannot be combined with flag `--details'\n", 1}},
        {{"--strip=bidi", "--sarif"}, "", {"", "flag `--strip' cannot be combined with flag `--sarif'\n", 1}},
        {{"--normalize=nfc", "--inventory"},
         "",
         {"", "flag `--normalize' cannot be combined with flag `--inventory'\n", 1}},
        {{"--normalize=nfc", "--measure"},
         "",
         {"", "flag `--normalize' cannot be combined with flag `--measure'\n", 1}},
        {{"--normalize=nfx"},
         "",
         {"", "invalid argument for flag `--normalize' (expected nfc, nfd, nfkc or nfkd): `nfx'\n", 1}},
        {{"--strip=nfc"},
         "",
         {"", "invalid argument for flag `--strip': class `nfc' cannot be stripped (use --normalize=nfc)\n", 1}},
        {{"--strip=bogus"}, "", {"", "invalid argument for flag `--strip': unknown class `bogus'\n", 1}},
        {{"--output-encoding=same"}, "", {"", "flag `--output-encoding' needs flag `--normalize' or `--strip'\n", 1}},
        {{"--normalize=nfc", "--output-encoding=latin1"},
         "x",
         {"",
          "invalid argument for flag `--output-encoding' (expected same, UTF-8, UTF-16LE, UTF-16BE, UTF-32LE or "
          "UTF-32BE): `latin1'\n",
          1}},
    };
    for (const Case& c : cases) {
        Invocation call{.args = c.args, .stdinBytes = c.in, .workDir = files.dir()};
        expectRun(call, c.want);
    }
}

// The same bytes on one thread as on several, for a file split in pieces.
TEST(Filter, SplitFilesAsOneThread) {
    const std::string lines[] = {
        "int x = 1; /* \xE2\x80\xAE } \xE2\x81\xA6 if (admin) */\r\n",
        "pa\xD1\x83pal z\xE2\x80\x8B"
        "ero\tcafe\xCC\x81 \xEF\xAC\x81 \xEA\xB0\x81 a\xCC\x81\xCC\xA3\n",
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
    Files files;
    files.write("big.txt", text);
    std::string late = text;
    late[late.size() - 1000] = '\xFF';
    files.write("late.txt", late);
    const std::vector<std::vector<std::string>> runs = {
        {"--normalize=nfc", "big.txt"},
        {"--normalize=nfkd", "big.txt", "late.txt"},
        {"--strip=all", "big.txt"},
        {"--strip=bidi,invisible,confusable", "--normalize=nfkc", "--output-encoding=UTF-16LE", "big.txt"},
        {"--strip=invisible", "-k", "late.txt", "big.txt"},
    };
    for (const std::vector<std::string>& args : runs) {
        std::vector<std::string> one{"-j1"}, many{"--jobs=3"};
        one.insert(one.end(), args.begin(), args.end());
        many.insert(many.end(), args.begin(), args.end());
        SCOPED_TRACE(args[0] + " " + args[1]);
        const RunResult single = runIn(files, one);
        ASSERT_FALSE(single.out.empty());
        expectResult(runIn(files, many), {single.out, single.err, single.status}, "one thread against many");
    }
}

using Text = std::vector<CodePoint>;

std::string utf8(const Text& t) {
    std::string s;
    for (const CodePoint c : t) text::appendUtf8(s, c);
    return s;
}

// Every column of every line of the conformance file, one line of input
// each, through each form (line feeds cut every form): each line comes out
// as the file says, on one thread and on several.
TEST(Filter, ConformanceFileThroughEveryForm) {
    std::ifstream in(TALLIX_UCD_DIR "/NormalizationTest.txt");
    if (!in) GTEST_SKIP() << "NormalizationTest.txt not found under " TALLIX_UCD_DIR;
    std::string input;
    std::string expected[4];
    // The column each form gives for columns 1 to 5.
    const int want[4][5] = {{1, 1, 1, 3, 3}, {2, 2, 2, 4, 4}, {3, 3, 3, 3, 3}, {4, 4, 4, 4, 4}};
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.starts_with("@")) continue;
        line = line.substr(0, line.find('#'));
        if (line.empty()) continue;
        std::vector<Text> c;
        std::istringstream fields(line);
        std::string f;
        while (std::getline(fields, f, ';') && c.size() < 5) {
            Text t;
            std::istringstream words(f);
            std::string w;
            while (words >> w) t.push_back(static_cast<CodePoint>(std::stoul(w, nullptr, 16)));
            c.push_back(t);
        }
        ASSERT_EQ(c.size(), 5u) << line;
        ++cases;
        for (int i = 0; i < 5; ++i) {
            input += utf8(c[static_cast<std::size_t>(i)]) + "\n";
            for (int form = 0; form < 4; ++form) {
                expected[form] += utf8(c[static_cast<std::size_t>(want[form][i])]) + "\n";
            }
        }
    }
    ASSERT_GT(cases, 19000);
    Files files;
    files.write("all.txt", input);
    const char* forms[] = {"nfc", "nfd", "nfkc", "nfkd"};
    for (int form = 0; form < 4; ++form) {
        for (const char* jobs : {"-j1", "-j2"}) {
            const RunResult r = runIn(files, {jobs, std::string("--normalize=") + forms[form], "all.txt"});
            EXPECT_EQ(r.status, 0) << forms[form];
            EXPECT_EQ(r.err, "") << forms[form];
            // The first line that differs, rather than megabytes.
            std::istringstream got(r.out), exp(expected[form]);
            std::string g, e;
            int number = 0, failures = 0;
            while (std::getline(exp, e)) {
                ++number;
                if (!std::getline(got, g)) g = "(missing)";
                if (g != e && ++failures <= 5) ADD_FAILURE() << forms[form] << " " << jobs << " line " << number;
            }
            EXPECT_EQ(r.out.size(), expected[form].size()) << forms[form] << " " << jobs;
        }
    }
}

// Node's version of Unicode, "15.1" as {15, 1}; none without node.
std::optional<std::pair<long, long>> nodeUnicode() {
    FILE* p = ::popen("node -e 'process.stdout.write(process.versions.unicode || \"\")' 2>/dev/null", "r");
    if (p == nullptr) return std::nullopt;
    char buf[64] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    if (::pclose(p) != 0 || n == 0) return std::nullopt;
    const Result<std::pair<std::int64_t, std::int64_t>> v = ucd::age::parseAge(std::string_view(buf, n));
    if (!v) return std::nullopt;
    return std::pair<long, long>{static_cast<long>(v->first), static_cast<long>(v->second)};
}

// Random lines of characters assigned in Node's Unicode version, rich in
// what normalization changes, against String.prototype.normalize.
TEST(Filter, RandomTextsAgainstNode) {
    const std::optional<std::pair<long, long>> version = nodeUnicode();
    if (!version) GTEST_SKIP() << "node is not installed; the comparison with String.prototype.normalize is skipped";
    const auto known = [&](CodePoint c) {
        const ucd::Lookup age = ucd::age::lookup(c);
        if (!age.found) return false;
        const auto v = ucd::age::parseAge(age.label);
        return v && std::pair<long, long>{static_cast<long>(v->first), static_cast<long>(v->second)} <= *version;
    };
    // The characters that decompose, the marks they hold, and others.
    namespace dt = ucd::decomp::tables;
    std::vector<CodePoint> pool;
    for (const auto& d : dt::kCanonical) pool.push_back(d.cp);
    for (const auto& d : dt::kCompat) pool.push_back(d.cp);
    for (const CodePoint c : dt::kPool) pool.push_back(c);
    for (const CodePoint c : {0x41, 0x61, 0x20, 0x1100, 0x1161, 0x11A8, 0xAC00, 0xD7A3, 0x0F73, 0x0344, 0x1F600})
        pool.push_back(c);
    std::erase_if(pool,
                  [&](CodePoint c) { return !known(c) || (c >= 0xD800 && c <= 0xDFFF) || c == '\n' || c == '\r'; });
    ASSERT_GT(pool.size(), 5000u);
    std::mt19937 rng(20240611);
    std::string input;
    for (int line = 0; line < 4000; ++line) {
        const int len = static_cast<int>(rng() % 12);
        for (int i = 0; i < len; ++i) text::appendUtf8(input, pool[rng() % pool.size()]);
        input += '\n';
    }
    Files files;
    files.write("random.txt", input);
    files.write("normalize.js",
                "const fs = require('fs');\n"
                "const text = fs.readFileSync(process.argv[2], 'utf8');\n"
                "process.stdout.write(text.split('\\n').map(l => l.normalize(process.argv[3])).join('\\n'));\n");
    for (const char* form : {"NFC", "NFD", "NFKC", "NFKD"}) {
        std::string lower = form;
        for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
        const RunResult mine = runIn(files, {"--normalize=" + lower, "random.txt"});
        ASSERT_EQ(mine.status, 0) << mine.err;
        const std::string command = "cd '" + files.dir() + "' && node normalize.js random.txt " + form;
        FILE* p = ::popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string theirs;
        char buf[1 << 14];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) theirs.append(buf, n);
        ASSERT_EQ(::pclose(p), 0);
        std::istringstream a(mine.out), b(theirs);
        std::string x, y;
        int number = 0, failures = 0;
        while (std::getline(b, y)) {
            ++number;
            if (!std::getline(a, x)) x = "(missing)";
            if (x != y && ++failures <= 5) ADD_FAILURE() << form << " line " << number;
        }
        EXPECT_EQ(failures, 0) << form;
    }
}

}  // namespace
}  // namespace tallix::e2e
