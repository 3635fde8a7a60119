// Legacy encodings read through iconv: a file in one reports as its UTF-8
// form does (converted here by the C library's iconv), apart from the
// encoding's name; refused bytes stop the run at their offset in the file;
// one thread and several agree.
#include <iconv.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// `utf8` converted to `encoding` by iconv(3).
std::string convert(const std::string& utf8, const char* encoding) {
    // iconv_open takes the target encoding first and the source second, so this converts out of
    // UTF-8.
    const iconv_t cd = ::iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
    // One iconv call has to take the whole text, so the buffer is sized well past need: the
    // encodings asked for here use at most two bytes a character. They also keep no shift state,
    // so no closing flush call is needed.
    std::string out(utf8.size() * 4 + 16, '\0');
    // iconv wants a pointer to writable characters and moves it along, hence the copy of the
    // input.
    std::string in = utf8;
    char* from = in.data();
    std::size_t left = in.size();
    char* to = out.data();
    std::size_t room = out.size();
    EXPECT_NE(::iconv(cd, &from, &left, &to, &room), static_cast<std::size_t>(-1)) << encoding;
    ::iconv_close(cd);
    // iconv counts `room` down to the bytes left unused. For "é", two bytes in UTF-8, the buffer
    // has 24 bytes; ISO-8859-1 fills one, room ends at 23 and the result is one byte long.
    out.resize(out.size() - room);
    return out;
}

// Every `from` in `s` replaced by `to`.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again. `from` must not be empty: it would match at every step and the loop would not end.
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

struct Sample {
    const char* iconvName;  // for the conversion here
    const char* given;      // --encoding
    const char* label;      // the report's name for it
    std::string text;       // UTF-8
};

const std::vector<Sample>& samples() {
    // Each text must be wholly expressible in its encoding, or convert() fails the test. The
    // CP1252 one uses quotes, dashes and the euro sign, which ISO-8859-1 lacks; the Shift_JIS one
    // mixes two-byte kanji and kana with one-byte halfwidth katakana.
    static const std::vector<Sample> all{
        {"ISO-8859-1", "latin1", "LATIN1", "Grüße aus Köln, déjà vu, naïve façade ±½ ÿ\nsecond line\t¡olé!\n"},
        {"CP1252", "cp1252", "CP1252", "“Quoted” — €5, ‰, Œuvre, š, ž, Ÿ; and café.\r\nNext…\r\n"},
        {"SHIFT_JIS", "shift_jis", "SHIFT_JIS", "日本語のテキスト、ｶﾀｶﾅ and ASCII.\n漢字かな交じり文。\n"},
    };
    return all;
}

TEST(Legacy, ReportsAsItsUtf8Form) {
    Files files;
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.given);
        files.write("legacy.txt", convert(s.text, s.iconvName));
        files.write("utf8.txt", s.text);
        const std::string given = std::string("--encoding=") + s.given;
        for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
                 {}, {"--json"}, {"--per-file"}, {"--per-file", "--json"}, {"--details", "--json"}}) {
            std::vector<std::string> legacy = mode, utf8 = mode;
            legacy.push_back(given);
            legacy.push_back("legacy.txt");
            utf8.push_back("utf8.txt");
            // The UTF-8 run is the reference. Its output, with the names changed below, is what
            // the legacy run must print.
            const RunResult want = runIn(files, utf8);
            ASSERT_EQ(want.status, 0) << want.err;
            // Text and JSON reports spell the encoding differently. A pattern that is absent
            // changes nothing, so the same three replacements serve every mode.
            std::string out = replaced(want.out, "Encoding: UTF-8", std::string("Encoding: ") + s.label);
            out = replaced(out, "\"encoding\":\"UTF-8\"", std::string("\"encoding\":\"") + s.label + "\"");
            out = replaced(out, "utf8.txt", "legacy.txt");
            expectResult(runIn(files, legacy), {out, "", 0}, describeArgs({.args = legacy}));
        }
    }
}

TEST(Legacy, RefusedBytesAtTheirOffsetInTheFile) {
    Files files;
    // 0x81 is unassigned in CP1252 but is the control U+0081 in Latin-1, so the same file gives an
    // error in the first run and a finding in the last.
    files.write("cp.txt", "ab\ncd\x81");
    files.write("sjis.txt", "a\n\x82\xA0\x82\xA0x\x81\x20");
    files.write("cut.txt", "a\n\x82\xA0\x82");
    files.write("gb.txt", "\xD6\xD0\n\x81\x30\x81");
    const auto errorLine = [](const std::string& msg, const std::string& where) {
        return "level=ERROR msg=\"" + msg + "\" " + where + "\n";
    };
    expectRun({.args = {"--encoding=cp1252", "cp.txt"}, .workDir = files.dir()},
              {"", errorLine("cp.txt: invalid CP1252 at byte 5", "line=2 column=3 bytes=81"), 1});
    // Columns count characters and offsets count bytes: two kana at bytes 2 and 4 and the x at 6
    // put the fault at byte 7, column 4. 0x20 cannot follow the lead byte 0x81, and both bytes are
    // shown.
    expectRun({.args = {"--encoding=Shift_JIS", "sjis.txt"}, .workDir = files.dir()},
              {"", errorLine("sjis.txt: invalid SHIFT_JIS at byte 7", "line=2 column=4 bytes=8120"), 1});
    // A lead byte with nothing after it is truncated, not invalid. The message carries the alias
    // that was given, in capitals.
    expectRun({.args = {"--encoding=sjis", "cut.txt"}, .workDir = files.dir()},
              {"", errorLine("cut.txt: truncated SJIS at byte 4", "line=2 column=2 bytes=82"), 1});
    // The first character takes bytes 0 and 1 and the line feed byte 2. The three bytes left begin
    // a four-byte GB18030 sequence that the file cuts short.
    expectRun({.args = {"--encoding=gb18030", "gb.txt"}, .workDir = files.dir()},
              {"", errorLine("gb.txt: truncated GB18030 at byte 3", "line=2 column=1 bytes=813081"), 1});
    // The check reports what came before, at byte offsets in the file.
    expectRun(
        {.args = {"--check=nonascii", "--json", "--encoding=latin1", "cp.txt"}, .workDir = files.dir()},
        {"{\"findings\":[{\"file\":\"cp.txt\",\"line\":2,\"column\":3,\"byte\":5,\"cp\":\"U+0081\",\"name\":"
         "\"HIGH OCTET PRESET\",\"class\":\"nonascii\",\"reason\":\"\"}],\"counts\":{\"nonascii\":1},\"files\":1}\n",
         "", 2});
}

// A partial document carries the encoding's name, and merges as one run.
TEST(Legacy, PartialDocumentsMerge) {
    Files files;
    files.write("a.txt", "caf\xE9\n");
    const RunResult partial = runIn(files, {"--partial", "--encoding=latin1", "a.txt"});
    ASSERT_EQ(partial.status, 0) << partial.err;
    EXPECT_NE(partial.out.find("\"encoding\":\"LATIN1\""), std::string::npos) << partial.out;
    files.write("a.json", partial.out);
    const RunResult one = runIn(files, {"--json", "--encoding=latin1", "a.txt"});
    // The merge is given no --encoding, so the name in its report has to come from the partial
    // document.
    expectResult(runIn(files, {"--json", "--merge", "a.json"}), {one.out, "", 0}, "merged");
}

// Findings and first positions at byte offsets in the file, whatever the
// length of each character there.
TEST(Legacy, CheckAndInventoryAtOffsetsInTheFile) {
    Files files;
    // The kana lie at bytes 2, 5 and 7, since 0xB1 is a one-byte character. Offsets counted in the
    // UTF-8 form would be 2, 6 and 9, so the expected values tell the two apart.
    files.write("sjis.txt", "a\n\x82\xA0x\x82\xA0\xB1");
    const std::string finding = "{\"file\":\"sjis.txt\",\"line\":2,\"column\":";
    expectRun({.args = {"--check=nonascii", "--json", "--encoding=shift_jis", "sjis.txt"}, .workDir = files.dir()},
              {"{\"findings\":[" + finding +
                   "1,\"byte\":2,\"cp\":\"U+3042\",\"name\":"
                   "\"HIRAGANA LETTER A\",\"class\":\"nonascii\",\"reason\":\"\"}," +
                   finding +
                   "3,\"byte\":5,\"cp\":\"U+3042\",\"name\":\"HIRAGANA LETTER A\",\"class\":"
                   "\"nonascii\",\"reason\":\"\"}," +
                   finding +
                   "4,\"byte\":7,\"cp\":\"U+FF71\",\"name\":\"HALFWIDTH KATAKANA LETTER A\","
                   "\"class\":\"nonascii\",\"reason\":\"\"}],\"counts\":{\"nonascii\":3},\"files\":1}\n",
               "", 2});
    const RunResult inventory = runIn(files, {"--inventory", "--json", "--encoding=shift_jis", "sjis.txt"});
    ASSERT_EQ(inventory.status, 0) << inventory.err;
    // The kana at byte 5 repeats the one at byte 2, and the inventory keeps the first place.
    // "char" is UTF-8 even though the file is not.
    for (const char* first :
         {"\"U+3042\",\"char\":\"\xE3\x81\x82\",\"name\":\"HIRAGANA LETTER A\",\"category\":\"Lo\","
          "\"script\":\"Hira\",\"file\":\"sjis.txt\",\"line\":2,\"column\":1,\"byte\":2}",
          "\"U+0078\",\"char\":\"x\",\"name\":\"LATIN SMALL LETTER X\",\"category\":\"Ll\","
          "\"script\":\"Latn\",\"file\":\"sjis.txt\",\"line\":2,\"column\":2,\"byte\":4}",
          "\"U+FF71\",\"char\":\"\xEF\xBD\xB1\",\"name\":\"HALFWIDTH KATAKANA LETTER A\",\"category\":"
          "\"Lo\",\"script\":\"Kana\",\"file\":\"sjis.txt\",\"line\":2,\"column\":4,\"byte\":7}"}) {
        EXPECT_NE(inventory.out.find(first), std::string::npos) << first << "\n" << inventory.out;
    }
}

// About 3 MiB, line after line: pieces and chunks on several threads.
std::string bigText(const std::string& line) {
    // Whole lines are added, so no character is cut at the end. The size is measured in UTF-8: the
    // 25-byte line of bad.txt shrinks to 17 bytes in Shift_JIS, leaving that file about 2 MiB.
    std::string text;
    while (text.size() < (std::size_t{3} << 20)) text += line;
    return text;
}

TEST(Legacy, OneThreadAndSeveralAgree) {
    Files files;
    files.write("latin1.txt", convert(bigText("Grüße, déjà vu \xC2\xA0 naïve\r\n"), "ISO-8859-1"));
    files.write("sjis.txt", convert(bigText("日本語のテキスト、ｶﾀｶﾅ and ASCII.\n"), "SHIFT_JIS"));
    std::string bad = convert(bigText("日本語のテキスト\n"), "SHIFT_JIS");
    // Counted from the end, the line feed is byte 1 and the last two kana are bytes 2 to 5, so
    // this overwrites a lead byte. 0xFF starts no Shift_JIS character, and the error comes only
    // after nearly all the file has been read.
    bad[bad.size() - 5] = '\xFF';
    files.write("bad.txt", bad);
    const std::vector<std::vector<std::string>> runs{
        {"--encoding=latin1", "latin1.txt"},
        {"--encoding=latin1", "--json", "--measure", "latin1.txt"},
        {"--encoding=latin1", "--check", "latin1.txt"},
        {"--encoding=latin1", "--inventory", "latin1.txt"},
        {"--encoding=shift_jis", "--json", "--measure", "sjis.txt"},
        {"--encoding=shift_jis", "--check", "--json", "bad.txt"},
        {"--encoding=shift_jis", "--inventory", "sjis.txt"},
        {"--encoding=shift_jis", "bad.txt"},
    };
    for (const std::vector<std::string>& args : runs) {
        std::vector<std::string> one{"-j1"}, many{"-j2"};
        one.insert(one.end(), args.begin(), args.end());
        many.insert(many.end(), args.begin(), args.end());
        const RunResult single = runIn(files, one);
        // The status differs from run to run, so none is fixed here. -1 means the child did not
        // exit by itself; without this check two runs that both crashed could pass as agreeing.
        EXPECT_NE(single.status, -1);
        expectResult(runIn(files, many), {single.out, single.err, single.status}, describeArgs({.args = many}));
    }
}

TEST(Legacy, ListEncodings) {
    Files files;
    const RunResult r = runIn(files, {"--list-encodings"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(r.out.starts_with("UTF-8\nUTF-16LE\nUTF-16BE\nUTF-32LE\nUTF-32BE\n")) << r.out.substr(0, 200);
    const std::string rest = r.out.substr(std::string("UTF-8\nUTF-16LE\nUTF-16BE\nUTF-32LE\nUTF-32BE\n").size());
    // The newlines around each name make it match a whole line, and the one put before `rest` lets
    // its first line match too.
    for (const char* name : {"\nCP1252\n", "\nISO-8859-1\n", "\nKOI8-R\n", "\nSHIFT_JIS\n", "\nGB18030\n"}) {
        EXPECT_NE(("\n" + rest).find(name), std::string::npos) << name;
    }
    // UTF-8 must not be listed a second time after the leading five, nor UTF-16 without a byte
    // order.
    EXPECT_EQ(("\n" + rest).find("\nUTF-8\n"), std::string::npos);
    EXPECT_EQ(("\n" + rest).find("\nUTF-16\n"), std::string::npos);
    // Every name listed is accepted.
    files.write("a.txt", "ab");
    std::size_t tried = 0;
    for (std::size_t at = 0, end; (end = rest.find('\n', at)) != std::string::npos && tried < 400; at = end + 1) {
        const std::string name = rest.substr(at, end - at);
        // Only every fortieth name is run, the 40th, 80th and so on up to the 400th, which keeps
        // it to ten child processes at most.
        if (++tried % 40 != 0) continue;
        // /dev/null is empty input, so the status depends on the name being accepted and not on
        // any bytes being valid in that encoding.
        const RunResult one = runIn(files, {"--encoding=" + name, "--json", "/dev/null"});
        EXPECT_EQ(one.status, 0) << name << ": " << one.err;
    }
}

}  // namespace
}  // namespace tallix::e2e
