// The character check and the inventory through the built program: the
// three output forms, exit statuses, errors, the allow list, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/expected.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"
#include "version/version.hpp"

namespace tallix::e2e {
namespace {

// A Trojan-Source comment, a homoglyph and a no-break space (ordinary
// typography, not found); CR LF on line 3.
const std::string kAttack =
    "ok = 1;\n/* \xE2\x80\xAE } \xE2\x81\xA6if (admin)\xE2\x81\xA9 \xE2\x81\xA6 */\nuser = "
    "p\xD0\xB0ypal;\r\nx\xC2\xA0= 1;\n";

const std::string kAttackText =
    "a.c:2:4: bidi: U+202E RIGHT-TO-LEFT OVERRIDE (still open at end of line)\n"
    "/* <U+202E> } <U+2066>if (admin)<U+2069> <U+2066> */\n"
    "   ^\n"
    "a.c:2:8: bidi: U+2066 LEFT-TO-RIGHT ISOLATE\n"
    "/* <U+202E> } <U+2066>if (admin)<U+2069> <U+2066> */\n"
    "              ^\n"
    "a.c:2:19: bidi: U+2069 POP DIRECTIONAL ISOLATE\n"
    "/* <U+202E> } <U+2066>if (admin)<U+2069> <U+2066> */\n"
    "                                ^\n"
    "a.c:2:21: bidi: U+2066 LEFT-TO-RIGHT ISOLATE (still open at end of line)\n"
    "/* <U+202E> } <U+2066>if (admin)<U+2069> <U+2066> */\n"
    "                                         ^\n"
    "a.c:3:9: confusable: U+0430 CYRILLIC SMALL LETTER A (confusable with 'a')\n"
    "user = p<U+0430>ypal;\n"
    "        ^\n";

const std::string kAttackJson =
    "{\"findings\":["
    "{\"file\":\"a.c\",\"line\":2,\"column\":4,\"byte\":11,\"cp\":\"U+202E\",\"name\":\"RIGHT-TO-LEFT OVERRIDE\","
    "\"class\":\"bidi\",\"reason\":\"still open at end of line\"},"
    "{\"file\":\"a.c\",\"line\":2,\"column\":8,\"byte\":17,\"cp\":\"U+2066\",\"name\":\"LEFT-TO-RIGHT ISOLATE\","
    "\"class\":\"bidi\",\"reason\":\"\"},"
    "{\"file\":\"a.c\",\"line\":2,\"column\":19,\"byte\":30,\"cp\":\"U+2069\",\"name\":\"POP DIRECTIONAL ISOLATE\","
    "\"class\":\"bidi\",\"reason\":\"\"},"
    "{\"file\":\"a.c\",\"line\":2,\"column\":21,\"byte\":34,\"cp\":\"U+2066\",\"name\":\"LEFT-TO-RIGHT ISOLATE\","
    "\"class\":\"bidi\",\"reason\":\"still open at end of line\"},"
    "{\"file\":\"a.c\",\"line\":3,\"column\":9,\"byte\":49,\"cp\":\"U+0430\",\"name\":\"CYRILLIC SMALL LETTER A\","
    "\"class\":\"confusable\",\"reason\":\"confusable with 'a'\"}],"
    "\"counts\":{\"bidi\":4,\"invisible\":0,\"confusable\":1,\"control\":0,\"nonchar\":0,\"unassigned\":0},"
    "\"files\":2}\n";

// Each expectation lists standard output, standard error and the exit status in that order. Status
// 2 means something was found, 0 that nothing was.
TEST(Check, TextAndJsonFindingsWithStatusTwo) {
    Files files;
    files.write("a.c", kAttack);
    // The accented, Greek and Cyrillic words each stay within one script, so they must not be
    // found. A character from another script inside one of them could turn this into a finding.
    files.write("clean.txt", "Crème brûlée, Ελλάδα, Привет.\n");
    expectRun({.args = {"--check", "a.c"}, .workDir = files.dir()}, {kAttackText, "", 2});
    // The file without findings adds nothing to the list but is still counted in "files".
    expectRun({.args = {"--check", "--json", "a.c", "clean.txt"}, .workDir = files.dir()}, {kAttackJson, "", 2});
    expectRun({.args = {"--check", "clean.txt"}, .workDir = files.dir()}, {"", "", 0});
    // Naming the six classes gives the same set of counts that a bare --check prints. A chosen
    // class is listed even at zero, and standard input counts as one file.
    expectRun(
        {.args = {"--check=bidi,invisible,confusable,control,nonchar,unassigned", "--json"}, .stdinBytes = "plain\n"},
        {"{\"findings\":[],\"counts\":{\"bidi\":0,\"invisible\":0,\"confusable\":0,\"control\":0,\"nonchar\":0,"
         "\"unassigned\":0},\"files\":1}\n",
         "", 0});
    // The optional classes, and the allow list.
    expectRun({.args = {"--check=nonascii,bom", "--allow=U+00E9"}, .stdinBytes = "caf\xC3\xA9\xEF\xBB\xBF\n"},
              {"-:1:5: bom: U+FEFF ZERO WIDTH NO-BREAK SPACE\ncaf\xC3\xA9<U+FEFF>\n    ^\n", "", 2});
    // The list mixes the accepted spellings: with or without U+, without leading zeros, in either
    // case, and as a range. The range 2066-2069 covers both the isolates and their closing
    // character, so with U+202E and U+0430 also listed no finding is left and the status drops to
    // 0.
    expectRun({.args = {"--check", "--allow=202E,2066-2069,U+430,a0", "a.c"}, .workDir = files.dir()}, {"", "", 0});
    // nfc: once, where the text first differs from its NFC form.
    expectRun({.args = {"--check=nfc"}, .stdinBytes = "ok\ncafe\xCC\x81 e\xCC\x81\n"},
              {"-:2:4: nfc: U+0065 LATIN SMALL LETTER E (not in NFC from here)\ncaf<U+0065><U+0301> e<U+0301>\n   ^\n",
               "", 2});
    // The input ends right after the combining ring, with no line feed, so the answer for this
    // last segment has to come out at the end of input. The finding points at the base letter,
    // byte 0, and not at the mark that makes the pair composable.
    expectRun({.args = {"--check=nfc", "--json"}, .stdinBytes = "A\xCC\x8A"},
              {"{\"findings\":[{\"file\":\"-\",\"line\":1,\"column\":1,\"byte\":0,\"cp\":\"U+0041\",\"name\":"
               "\"LATIN CAPITAL LETTER A\",\"class\":\"nfc\",\"reason\":\"not in NFC from here\"}],"
               "\"counts\":{\"nfc\":1},\"files\":1}\n",
               "", 2});
    // The same word with a precomposed U+00E9 is already in NFC, so nothing is found.
    expectRun({.args = {"--check=nfc"}, .stdinBytes = "caf\xC3\xA9\n"}, {"", "", 0});
    // A character found by an earlier class is not found again by nfc, and
    // findings after a segment wait for its NFC answer, which may come first.
    expectRun({.args = {"--check=invisible,control,nfc", "--json"}, .stdinBytes = "a\xE2\x80\x80\xE2\x80\x80\x01"},
              {"{\"findings\":[{\"file\":\"-\",\"line\":1,\"column\":2,\"byte\":1,\"cp\":\"U+2000\",\"name\":"
               "\"EN QUAD\",\"class\":\"invisible\",\"reason\":\"shows as a space\"},{\"file\":\"-\",\"line\":1,"
               "\"column\":3,\"byte\":4,\"cp\":\"U+2000\",\"name\":\"EN QUAD\",\"class\":\"invisible\",\"reason\":"
               "\"shows as a space\"},{\"file\":\"-\",\"line\":1,\"column\":4,\"byte\":7,\"cp\":\"U+0001\",\"name\":"
               "\"START OF HEADING\",\"class\":\"control\",\"reason\":\"\"}],"
               "\"counts\":{\"invisible\":2,\"control\":1,\"nfc\":0},\"files\":1}\n",
               "", 2});
    // Findings come out in text order: the nfc one at column 1 before the invisible one at column
    // 3. The found character is escaped in its own excerpt even when it is printable, so A is
    // <U+0041> in the first and plain in the second, where the caret follows 1 + 8 = 9 spaces.
    expectRun({.args = {"--check=invisible,nfc"}, .stdinBytes = "A\xCC\x8A\xE2\x80\x80\n"},
              {"-:1:1: nfc: U+0041 LATIN CAPITAL LETTER A (not in NFC from here)\n<U+0041><U+030A><U+2000>\n^\n"
               "-:1:3: invisible: U+2000 EN QUAD (shows as a space)\nA<U+030A><U+2000>\n         ^\n",
               "", 2});
}

// The bytes contain NULs, so both strings are built with an explicit length of 6; without it they
// would end at the first NUL. The mark is a literal of its own because the "a" after \xFE would
// otherwise be read as another hex digit.
TEST(Check, PositionsInUtf16WithAMark) {
    // BOM, "a", LF, U+1F600, U+200B: the finding is at byte 2 + 2 + 2 + 4.
    const std::string bytes = std::string(
                                  "\xFF\xFE"
                                  "a\0\n\0",
                                  6) +
                              std::string("\x3D\xD8\x00\xDE\x0B\x20", 6);
    // No --encoding is given, so the byte order has to come from the mark. The surrogate pair for
    // U+1F600 fills four bytes but one column, which puts U+200B at column 2.
    expectRun({.args = {"--check", "--json"}, .stdinBytes = bytes},
              {"{\"findings\":[{\"file\":\"-\",\"line\":2,\"column\":2,\"byte\":10,\"cp\":\"U+200B\",\"name\":\"ZERO "
               "WIDTH SPACE\",\"class\":\"invisible\",\"reason\":\"\"}],\"counts\":{\"bidi\":0,\"invisible\":1,"
               "\"confusable\":0,\"control\":0,\"nonchar\":0,\"unassigned\":0},\"files\":1}\n",
               "", 2});
}

// When a run has both an error and a finding, the finding decides the status: 2 and not 1.
TEST(Check, ErrorsKeepTheirMessagesAndStatusOne) {
    Files files;
    files.write("bad.txt", "caf\xC3\xA9 \xE2\x80\x8B\n\xFF");
    // With --binary=error, findings before the bad byte are reported; the
    // document is closed.
    expectRun({.args = {"--check", "--binary=error", "bad.txt"}, .workDir = files.dir()},
              {"bad.txt:1:6: invisible: U+200B ZERO WIDTH SPACE\ncaf\xC3\xA9 <U+200B>\n     ^\n",
               "level=ERROR msg=\"bad.txt: invalid UTF-8 at byte 10\" line=2 column=1 bytes=ff\n", 2});
    // An input that cannot be opened still leaves a complete JSON document, with no findings and
    // zero files. Nothing was found, so the status is 1.
    expectRun({.args = {"--check", "--json", "missing.txt"}, .workDir = files.dir()},
              {"{\"findings\":[],\"counts\":{\"bidi\":0,\"invisible\":0,\"confusable\":0,\"control\":0,\"nonchar\":0,"
               "\"unassigned\":0},\"files\":0}\n",
               kMissingTxt, 1});
    // A bad option value is refused before any report is begun, so standard output stays empty.
    expectRun({.args = {"--check", "--encoding=UTF-9"}},
              {"",
               "level=ERROR msg=\"unknown encoding \\\"UTF-9\\\" (want UTF-8, UTF-16LE, UTF-16BE, UTF-32LE, or "
               "UTF-32BE; iconv's names are accepted too: see --list-encodings)\"\n",
               1});
}

// In the list run the names arrive on standard input, which is then not checked as text itself:
// one file is counted, b.txt. The length 6 keeps the NUL that ends the name, which a plain literal
// would lose.
TEST(Check, BatchOptions) {
    Files files;
    files.write("a.txt", "x\xE2\x80\x8B\n");
    files.write("b.txt", "y\x07\n");
    // A missing input between two checked ones: both checked, status 2 as
    // something was found.
    expectRun({.args = {"--check", "-k", "a.txt", "missing.txt", "b.txt"}, .workDir = files.dir()},
              {"a.txt:1:2: invisible: U+200B ZERO WIDTH SPACE\nx<U+200B>\n ^\n"
               "b.txt:1:2: control: U+0007 ALERT\ny<U+0007>\n ^\n",
               kMissingTxt, 2});
    // Names from a NUL-separated list.
    expectRun({.args = {"--check", "--json", "--files0-from=-"},
               .stdinBytes = std::string("b.txt\0", 6),
               .workDir = files.dir()},
              {"{\"findings\":[{\"file\":\"b.txt\",\"line\":1,\"column\":2,\"byte\":1,\"cp\":\"U+0007\",\"name\":"
               "\"ALERT\",\"class\":\"control\",\"reason\":\"\"}],\"counts\":{\"bidi\":0,\"invisible\":0,"
               "\"confusable\":0,\"control\":1,\"nonchar\":0,\"unassigned\":0},\"files\":1}\n",
               "", 2});
}

// An empty list counts as one class with an empty name, and a range must run upwards, so 200A-2000
// is refused. In a list the message quotes the bad item alone. The --details case shows that
// --allow by itself turns the check on: the message names --check although it was not given.
TEST(Check, ParseErrorsNameTheBadPart) {
    const std::pair<std::vector<std::string>, std::string_view> cases[] = {
        {{"--check=bidi,foo"}, "invalid argument for flag `--check': unknown class `foo'\n"},
        {{"--check="}, "invalid argument for flag `--check': unknown class `'\n"},
        {{"--allow=U+20,zz"}, "invalid argument for flag `--allow': `zz' is not a code point or range\n"},
        {{"--allow=200A-2000"}, "invalid argument for flag `--allow': `200A-2000' is not a code point or range\n"},
        {{"--allow"}, "expected argument for flag `--allow'\n"},
        {{"--sarif=1"}, "bool flag `--sarif' cannot have an argument\n"},
        {{"--check", "--json", "--sarif"}, "flag `--sarif' cannot be combined with flag `--json'\n"},
        {{"--check", "--inventory"}, "flag `--check' cannot be combined with flag `--inventory'\n"},
        {{"--details", "--allow=20"}, "flag `--check' cannot be combined with flag `--details'\n"},
        {{"--inventory", "--per-file"}, "flag `--inventory' cannot be combined with flag `--per-file'\n"},
    };
    // The string_view has to be converted explicitly, as std::string has no implicit conversion
    // from it.
    for (const auto& [args, err] : cases) expectRun({.args = args}, {"", std::string(err), 1});
}

// Without the escapes the text equals the plain form: bold for the position, bold magenta for the
// class, bold green for the caret. The other runs do not ask for a terminal and expect no escapes.
TEST(Check, ColourOnlyOnATerminal) {
    expectRun(
        {.args = {"--check"}, .stdinBytes = "a\xE2\x80\x8B\n", .stdoutTty = true},
        {"\x1b[1m-:1:2: \x1b[1;35minvisible\x1b[0m: U+200B ZERO WIDTH SPACE\na<U+200B>\n \x1b[1;32m^\x1b[0m\n", "", 2});
}

// The output is searched for parts and not compared whole.
TEST(Check, SarifResults) {
    Files files;
    files.write("a b.c", "x\xE2\x80\x8B\n");
    // The space in the file name is there to test the URI, which must hold it as %20.
    const RunResult r = runIn(files, {"--sarif", "a b.c"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "");
    // The version is taken from the build settings, so a new release does not break the test.
    const std::string tool =
        "\"name\":\"tallix\",\"version\":\"" + std::string(version::builtSettings().version) + "\"";
    // The braced list needs one element type, so tool is passed as c_str() beside the literals,
    // and it must be a named string that outlives the loop. In the region, startColumn counts from
    // 1 and the two offsets from 0; charLength is 1 although U+200B takes three bytes.
    for (std::string_view part :
         {"\"version\":\"2.1.0\"", tool.c_str(), "\"columnKind\":\"unicodeCodePoints\"",
          "{\"ruleId\":\"invisible\",\"ruleIndex\":1,\"message\":{\"text\":\"U+200B ZERO WIDTH SPACE\"},"
          "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"a%20b.c\"},\"region\":{\"startLine\":"
          "1,"
          "\"startColumn\":2,\"charOffset\":1,\"charLength\":1,\"byteOffset\":1}}}]}"}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
}

// Look-alikes that are not letters, words that read as ASCII, the script
// levels and the spaces.
TEST(Check, LookAlikesScriptLevelsAndSpaces) {
    // These numerals are matched by shape and not by value: U+2160 is reported as like 'l'.
    expectRun({.args = {"--check"}, .stdinBytes = "\xE2\x85\xBDount = 1\nx\xE2\x85\xB0y = 2\n\xE2\x85\xA0nit = 3\n"},
              {"-:1:1: confusable: U+217D SMALL ROMAN NUMERAL ONE HUNDRED (confusable with 'c')\n<U+217D>ount = 1\n^\n"
               "-:2:2: confusable: U+2170 SMALL ROMAN NUMERAL ONE (confusable with 'i')\nx<U+2170>y = 2\n ^\n"
               "-:3:1: confusable: U+2160 ROMAN NUMERAL ONE (confusable with 'l')\n<U+2160>nit = 3\n^\n",
               "", 2});
    expectRun({.args = {"--check", "--json"},
               .stdinBytes = "int \xD1\x81\xD0\xBE\xD1\x80 = 1;\n\xEF\xBD\x90\xEF\xBD\x81\xEF\xBD\x99\n"
                             "\xD1\x81\xD0\xBE\xD1\x80 \xD0\xB8 \xD0\xB6\n"},
              {"{\"findings\":[{\"file\":\"-\",\"line\":1,\"column\":5,\"byte\":4,\"cp\":\"U+0441\",\"name\":"
               "\"CYRILLIC SMALL LETTER ES\",\"class\":\"confusable\",\"reason\":\"reads as 'cop'\"},"
               "{\"file\":\"-\",\"line\":2,\"column\":1,\"byte\":16,\"cp\":\"U+FF50\",\"name\":"
               "\"FULLWIDTH LATIN SMALL LETTER P\",\"class\":\"confusable\",\"reason\":\"reads as 'pay'\"}],"
               "\"counts\":{\"bidi\":0,\"invisible\":0,\"confusable\":2,\"control\":0,\"nonchar\":0,"
               "\"unassigned\":0},\"files\":1}\n",
               "", 2});
    // Latin with Han and kana, and with Hangul: silent by default, not with
    // a single script.
    const std::string cjk =
        "iPhone\xE7\x94\xA8\xE3\x81\xAEUSB\xE3\x82\xB1\xE3\x83\xBC\xE3\x83\x96\xE3\x83\xAB\n"
        "Windows\xE7\x89\x88\n\xE6\x88\x91\xE7\x94\xA8iPhone\xE6\x8B\x8D\xE7\x85\xA7\n"
        "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4Korean\xED\x85\x8D\xEC\x8A\xA4\xED\x8A\xB8\n";
    expectRun({.args = {"--check"}, .stdinBytes = cjk}, {"", "", 0});
    // Here --scripts is given without --check and starts the check by itself. Latin joined to Thai
    // in one word must pass at this level too.
    expectRun({.args = {"--scripts=moderately"}, .stdinBytes = cjk + "Thai\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2\n"},
              {"", "", 0});
    // The finding lands on the first character that leaves the script of the word, column 8 after
    // the seven letters of "Windows".
    expectRun({.args = {"--scripts=single"}, .stdinBytes = "Windows\xE7\x89\x88\n"},
              {"-:1:8: confusable: U+7248 CJK UNIFIED IDEOGRAPH-7248 (mixed scripts in one word)\nWindows<U+7248>\n"
               "       ^\n",
               "", 2});
    // A word wholly in Latin is found at this level as soon as it holds a character outside ASCII,
    // with a reason of its own.
    expectRun({.args = {"--check", "--scripts=ascii"}, .stdinBytes = "caf\xC3\xA9 ok\n"},
              {"-:1:4: confusable: U+00E9 LATIN SMALL LETTER E WITH ACUTE (not ASCII in one word)\ncaf<U+00E9> ok\n"
               "   ^\n",
               "", 2});
    // An unknown level is refused with the accepted ones listed, and the status is 1.
    expectRun(
        {.args = {"--scripts=most"}},
        {"", "invalid argument for flag `--scripts' (expected highly, moderately, single or ascii): `most'\n", 1});
    // The spaces of typography: only with spaces (or nonascii).
    const std::string spaces =
        "a\xC2\xA0"
        "b\xE2\x80\xAF"
        "c\xE2\x80\x87"
        "d\xE3\x80\x80"
        "e\n";
    expectRun({.args = {"--check"}, .stdinBytes = spaces}, {"", "", 0});
    // The letters between the spaces are hex digits, so each stands in a new literal to end the
    // escape before it. The first space takes two bytes in UTF-8 and the others three, hence
    // offsets 1, 4, 8 and 12 for columns 2, 4, 6 and 8.
    expectRun({.args = {"--check=spaces", "--json"}, .stdinBytes = spaces},
              {"{\"findings\":[{\"file\":\"-\",\"line\":1,\"column\":2,\"byte\":1,\"cp\":\"U+00A0\",\"name\":"
               "\"NO-BREAK SPACE\",\"class\":\"spaces\",\"reason\":\"\"},{\"file\":\"-\",\"line\":1,\"column\":4,"
               "\"byte\":4,\"cp\":\"U+202F\",\"name\":\"NARROW NO-BREAK SPACE\",\"class\":\"spaces\",\"reason\":\"\"},"
               "{\"file\":\"-\",\"line\":1,\"column\":6,\"byte\":8,\"cp\":\"U+2007\",\"name\":\"FIGURE SPACE\","
               "\"class\":\"spaces\",\"reason\":\"\"},{\"file\":\"-\",\"line\":1,\"column\":8,\"byte\":12,\"cp\":"
               "\"U+3000\",\"name\":\"IDEOGRAPHIC SPACE\",\"class\":\"spaces\",\"reason\":\"\"}],"
               "\"counts\":{\"spaces\":4},\"files\":1}\n",
               "", 2});
    expectRun({.args = {"--check=nonascii"},
               .stdinBytes = "a\xC2\xA0"
                             "b\n"},
              {"-:1:2: nonascii: U+00A0 NO-BREAK SPACE\na<U+00A0>b\n ^\n", "", 2});
}

// Ordinary text in many scripts and emoji sequences: no finding by default.
TEST(Check, BenignCorpusGivesNothing) {
    // These files are read as data, so an edit to one of them must not bring in a character that
    // the default classes find. A new file is covered once its name is added here.
    // TALLIX_SOURCE_DIR must be a string literal, as it is joined to the path at compile time.
    for (const char* name : {"prose.txt", "code.c", "emoji.txt"}) {
        expectRun({.args = {"--check", name}, .workDir = TALLIX_SOURCE_DIR "/tests/e2e/benign"}, {"", "", 0});
    }
}

// Rows are ordered by falling count and then by code point, and the position is that of the first
// occurrence. U+200B is merely listed here, so the status stays 0.
TEST(Inventory, TextAndJson) {
    expectRun({.args = {"--inventory"},
               .stdinBytes = "a\xC3\xA9"
                             "a\n\xE2\x80\x8B"},
              {"2  U+0061  a   LATIN SMALL LETTER A             Ll  Latn  -:1:1\n"
               "1  U+000A      LINE FEED                        Cc  Zyyy  -:1:4\n"
               "1  U+00E9  \xC3\xA9   LATIN SMALL LETTER E WITH ACUTE  Ll  Latn  -:1:2\n"
               "1  U+200B      ZERO WIDTH SPACE                 Cf  Zyyy  -:2:1\n",
               "", 0});
    // With equal counts the line feed comes first although it is last in the text. CR and LF are
    // separate characters with columns of their own, and "char" is left out for both, as they have
    // no visible form.
    expectRun({.args = {"--inventory", "--json"}, .stdinBytes = "\xE6\xBC\xA2\r\n"},
              {"[{\"count\":1,\"cp\":\"U+000A\",\"name\":\"LINE FEED\",\"category\":\"Cc\",\"script\":\"Zyyy\","
               "\"file\":\"-\",\"line\":1,\"column\":3,\"byte\":4},"
               "{\"count\":1,\"cp\":\"U+000D\",\"name\":\"CARRIAGE RETURN\",\"category\":\"Cc\",\"script\":\"Zyyy\","
               "\"file\":\"-\",\"line\":1,\"column\":2,\"byte\":3},"
               "{\"count\":1,\"cp\":\"U+6F22\",\"char\":\"\xE6\xBC\xA2\",\"name\":\"CJK UNIFIED IDEOGRAPH-6F22\","
               "\"category\":\"Lo\",\"script\":\"Hani\",\"file\":\"-\",\"line\":1,\"column\":1,\"byte\":0}]\n",
               "", 0});
}

}  // namespace
}  // namespace tallix::e2e
