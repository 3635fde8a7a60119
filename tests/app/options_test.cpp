/*
 * Checks the command line parser together with the help text, the word wrapping and the option
 * names, in the dashed and the slashed style. Tables of ParseCase, made with proceed, help and
 * error, go through checkCases, which compares the outcome first and then the text or the files
 * and options. Rules common to both styles sit in sharedCases and run once per style, and each
 * style's test appends its own. Help texts are compared whole, so a changed description or a new
 * option has to be entered in the expected texts too.
 */
#include "app/options.hpp"
#include "support/help_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tallix::app {
namespace {

using Outcome = ParseResult::Outcome;
using testdata::kPosixHelp60;
// Held as a std::string like the slash text below, so that checkCases can bind one reference to
// either of them.
const std::string kPosixHelp80 = testdata::posixHelp80("tallix");

// Descriptions start after 25 characters. A name that reaches past that point, such as
// /output-encoding:NAME with its indent of 6 (27 characters), stands on a line alone and its
// description begins on the next. Options without a letter are indented by 6, so long names line
// up with those that follow a letter, as in "  /k, /keep-going". The style also reaches into the
// descriptions, which say /check and /json here, and a value is joined to its option by a colon.
const std::string kSlashHelp80 = std::string(
                                     "Usage:\n"
                                     "  tallix [options] [file ...]\n"
                                     "\n") +
                                 std::string(testdata::kDescription) +
                                 "\n"
                                 "Application Options:\n"
                                 "      /version           Show version and exit\n"
                                 "      /details           Report properties for each character\n"
                                 "      /json              Emit one JSON document on stdout\n"
                                 "      /encoding:NAME     Input encoding when no BOM (UTF-8, UTF-16LE, UTF-16BE,\n"
                                 "                         UTF-32LE, UTF-32BE, or a name iconv knows, such as\n"
                                 "                         latin1, cp1252, shift_jis); BOM always wins if present\n"
                                 "  /k, /keep-going        Skip unreadable or undecodable inputs, report the rest\n"
                                 "      /files0-from:F     Read NUL-separated input names from F (- for stdin)\n"
                                 "      /per-file          Report each input's aggregate, then the total\n"
                                 "      /color:WHEN        Colour diagnostics: auto, always or never\n"
                                 "      /partial           Write the run's mergeable state, not a report\n"
                                 "      /merge             Report partial documents (files or -) as one run\n"
                                 "      /no-progress       Never show progress on a terminal\n"
                                 "      /measure           Add measures: bytes, code points, grapheme clusters,\n"
                                 "                         words, lines, display width, and whether the text is\n"
                                 "                         in NFC, NFD, NFKC and NFKD\n"
                                 "      /check[:CLASSES]   Report where characters of these classes are (bidi,\n"
                                 "                         invisible, confusable, control, nonchar, unassigned;\n"
                                 "                         also private, bom, nonascii, nfc, spaces, or all)\n"
                                 "                         instead of the report; exit status 2 when any is\n"
                                 "                         found, else 1 when an input could not be read, else 0\n"
                                 "      /allow:LIST        Never report these code points or ranges in a check\n"
                                 "                         (U+200D,U+2000-U+200A); implies /check\n"
                                 "      /scripts:LEVEL     In a check, the scripts one word may mix: highly (the\n"
                                 "                         default), moderately, single or ascii; implies /check\n"
                                 "      /sarif             Write the check's findings as SARIF 2.1.0; implies\n"
                                 "                         /check\n"
                                 "      /binary:ACTION     What a check does with an input that is not text (a\n"
                                 "                         NUL in its first 64 KiB and not UTF-16/32, or bytes\n"
                                 "                         not valid in its encoding): skip it with a warning\n"
                                 "                         (skip, the default) or fail it (error); implies /check\n"
                                 "      /baseline:FILE     Report only findings not in FILE, an earlier /check\n"
                                 "                         /json or /sarif output (matched by file, code point,\n"
                                 "                         class and line text); implies /check\n"
                                 "      /config:FILE       Read the check's policy from FILE, not from\n"
                                 "                         .tallix.toml in this folder or a parent\n"
                                 "      /no-config         Read no policy file in a check\n"
                                 "      /inventory         List every distinct character with its count and first\n"
                                 "                         position\n"
                                 "      /segments:UNIT     Write each grapheme cluster, word or line (graphemes,\n"
                                 "                         words or lines) as a JSON line with its place, text\n"
                                 "                         and width instead of the report\n"
                                 "      /normalize:FORM    Write the text in this normalization form (nfc, nfd,\n"
                                 "                         nfkc or nfkd) instead of the report\n"
                                 "      /strip:CLASSES     Write the text without the characters the check finds\n"
                                 "                         in these classes (bidi, invisible, confusable,\n"
                                 "                         control, nonchar, unassigned, private, bom, nonascii,\n"
                                 "                         spaces, or all; /allow applies) instead of the report;\n"
                                 "                         before /normalize\n"
                                 "      /output-encoding:NAME\n"
                                 "                         Encoding of the text /normalize and /strip write:\n"
                                 "                         UTF-8 (the default), UTF-16LE, UTF-16BE, UTF-32LE,\n"
                                 "                         UTF-32BE, or same (each input's own)\n"
                                 "  /j, /jobs:N            Decode with N threads (default: one per CPU)\n"
                                 "      /summary           Print the aggregate summary whatever the input's\n"
                                 "                         length, even for one character\n"
                                 "      /ambiguous:WIDTH   Display width of East Asian Ambiguous characters in\n"
                                 "                         the measures: narrow (1 column, the default) or wide\n"
                                 "                         (2 columns, as CJK terminals draw them)\n"
                                 "      /list-encodings    List the encodings /encoding accepts and exit\n"
                                 "\n"
                                 "Help Options:\n"
                                 "  /?                     Show this help message\n"
                                 "  /h, /help              Show this help message\n";

// The comparison covers the whole text, from the usage line to the last line break, so the order
// of the options and of the two groups counts as well.
TEST(HelpText, SlashStyleAt80Columns) { EXPECT_EQ(helpText(Style::Slash, "tallix", 80), kSlashHelp80); }

TEST(HelpText, PosixStyleAt80Columns) { EXPECT_EQ(helpText(Style::Posix, "tallix", 80), kPosixHelp80); }

TEST(HelpText, PosixStyleAt60Columns) { EXPECT_EQ(helpText(Style::Posix, "tallix", 60), kPosixHelp60); }

// The fallback is 80 columns and not the least width of 10 that the WrapText table shows: both 0
// and -5 must give the very text of an 80-column terminal.
TEST(HelpText, NoPositiveWidthMeans80) {
    EXPECT_EQ(helpText(Style::Posix, "tallix", 0), kPosixHelp80);
    EXPECT_EQ(helpText(Style::Slash, "tallix", -5), kSlashHelp80);
}

TEST(HelpText, UsageNamesTheProgram) {
    // The program name goes in as it is, without quotes, even with a space in it. Just the start
    // is compared, up to the first word of the description, since the tests above cover the rest.
    EXPECT_TRUE(helpText(Style::Posix, "my tool", 80).starts_with("Usage:\n  my tool [options] [file ...]\n\nReport "));
}

// One call of wrapText and its result. The width counts bytes. The indent goes in front of the
// lines after the first and is not counted towards the width: with width 10 and indent 4, the
// second line "    cccc dddd" is 13 bytes long. An empty line gets no indent.
struct WrapCase {
    std::string_view text;
    int width;
    int indent;
    std::string_view want;
};

TEST(WrapText, Table) {
    // A line too long is broken at the last space among its first 10 bytes, numbered 0 to 9. In
    // "aaaa bbbbb c" the second space is byte 10, so the break falls back to byte 4, even though a
    // line of ten bytes would have fitted. Without such a space the word itself is cut after 10
    // bytes, or earlier to keep a character whole: in the letter a with six two-byte letters, byte
    // 10 is the second half of the fifth, so the first line ends after 9 bytes.
    const WrapCase cases[] = {
        {"aaaaa bbbb", 10, 0, "aaaaa bbbb"},  // exactly the width stays whole
        {"aaaaa bbbbb", 10, 0, "aaaaa\nbbbbb"},
        {"aaaa bbbb cccc dddd", 5, 0, "aaaa bbbb\ncccc dddd"},  // width at least 10
        {"aaaa bbbb cccc dddd", 10, 4, "aaaa bbbb\n    cccc dddd"},
        {"  one  two   three  ", 10, 0, "one  two\nthree"},  // trimmed around breaks
        {"ab\ncd", 10, 3, "ab\n   cd"},                      // each line on its own
        {"  ab  \n  cd  ", 10, 3, "ab\n   cd"},
        {"ab\n\ncd", 10, 3, "ab\n\n   cd"},
        {"aaaa bbbbb c", 10, 0, "aaaa\nbbbbb c"},    // a space just past the width
        {"aaaaaaaaaa bb", 10, 0, "aaaaaaaaaa\nbb"},  // is not within it
        {"abcdefghijklmnop", 10, 2, "abcdefghij\n  klmnop"},
        // A long word breaks on a character boundary, never inside one.
        {"a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10, 0,
         "a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9"},
        // Lengths are bytes: four two-byte letters and a space are 9 bytes.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9 b", 10, 0, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9 b"},
        {"", 10, 2, ""},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(wrapText(c.text, c.width, c.indent), c.want) << "text " << c.text << " width " << c.width;
}

TEST(ProgramName, LastSlashElement) {
    // The slash alone separates elements, so a path with backslashes comes back whole. Slashes at
    // the end are dropped before the last element is taken, a name made of slashes gives a single
    // one, and an empty name gives a dot.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"tallix", "tallix"},
        {"/usr/local/bin/tallix", "tallix"},
        {"./build/tallix", "tallix"},
        {"build/tallix//", "tallix"},
        {"/", "/"},
        {"///", "/"},
        {"", "."},
        {"C:\\tools\\tallix.exe", "C:\\tools\\tallix.exe"},
        {"dir/C:\\x", "C:\\x"},
    };
    for (const auto& [argv0, want] : cases) EXPECT_EQ(programName(argv0), want) << argv0;
}

// Parse errors quote options in these same forms, letter first and then name, so a change here
// shows up in the expected messages further down too.
TEST(RenderOption, BothStyles) {
    // Both lists follow the order of kOptionTable, entry by entry. A new option needs a line at
    // the same place in each of them.
    const std::string posix[] = {"--version",     "--details",  "--json",      "--encoding",       "-k, --keep-going",
                                 "--files0-from", "--per-file", "--color",     "--partial",        "--merge",
                                 "--no-progress", "--measure",  "--check",     "--allow",          "--scripts",
                                 "--sarif",       "--binary",   "--baseline",  "--config",         "--no-config",
                                 "--inventory",   "--segments", "--normalize", "--strip",          "--output-encoding",
                                 "-j, --jobs",    "--summary",  "--ambiguous", "--list-encodings", "-?",
                                 "-h, --help"};
    const std::string slash[] = {"/version",     "/details",  "/json",      "/encoding",       "/k, /keep-going",
                                 "/files0-from", "/per-file", "/color",     "/partial",        "/merge",
                                 "/no-progress", "/measure",  "/check",     "/allow",          "/scripts",
                                 "/sarif",       "/binary",   "/baseline",  "/config",         "/no-config",
                                 "/inventory",   "/segments", "/normalize", "/strip",          "/output-encoding",
                                 "/j, /jobs",    "/summary",  "/ambiguous", "/list-encodings", "/?",
                                 "/h, /help"};
    // The loop runs to the size of the table and indexes the lists with it, so the sizes are
    // compared first. ASSERT leaves the test on a mismatch, before an entry past the end of the
    // list could be read.
    ASSERT_EQ(std::size(posix), kOptionTable.size());
    for (std::size_t i = 0; i < kOptionTable.size(); ++i) {
        EXPECT_EQ(renderOption(kOptionTable[i], Style::Posix), posix[i]);
        EXPECT_EQ(renderOption(kOptionTable[i], Style::Slash), slash[i]);
    }
}

// One parse: the arguments and everything the result should hold. Help
// results are compared against the help text at 80 columns.
struct ParseCase {
    std::vector<std::string> args;
    // Proceed is the default, but the helpers below state the outcome each time.
    Outcome outcome = Outcome::Proceed;
    std::string message;  // for errors
    std::vector<std::string> files = {};
    // Fields not set keep their defaults, so a case states what its arguments change and thereby
    // claims that the other compared fields stayed as they were.
    Options options = {};
};

// For cases that change nothing but the encoding. The parser keeps the name without looking it up:
// bogus goes through as readily as utf16le.
Options withEncoding(std::string e) {
    Options o;
    o.encoding = std::move(e);
    return o;
}

// A case that must parse. The files are those wanted in the result, in the order given, without
// the options and their values; with no third argument the options must be the defaults.
ParseCase proceed(std::vector<std::string> args, std::vector<std::string> files, Options options = {}) {
    return {std::move(args), Outcome::Proceed, "", std::move(files), std::move(options)};
}

// The wanted text is not part of the case, because checkCases picks the help text by the style
// under test.
ParseCase help(std::vector<std::string> args) { return {std::move(args), Outcome::Help, ""}; }

// The message is compared whole, so it must hold the option in the spelling of the style, not as
// it was typed.
ParseCase error(std::vector<std::string> args, std::string message) {
    return {std::move(args), Outcome::Error, std::move(message)};
}

// Runs each case through the parser in one style. The label made from the arguments goes into the
// failure messages, since the cases have no names of their own.
void checkCases(Style style, const std::vector<ParseCase>& cases) {
    // The program name and the width must be those that the two expected 80-column texts were made
    // for, or the help cases fail.
    const ParseConfig config{style, "tallix", 80};
    const std::string& helpWant = style == Style::Posix ? kPosixHelp80 : kSlashHelp80;
    for (const ParseCase& c : cases) {
        std::string label;
        // Brackets keep an empty argument or one with spaces visible: --encoding with an empty
        // value shows as [--encoding] [].
        for (const std::string& a : c.args) label += "[" + a + "] ";
        const ParseResult r = parseCommandLine(c.args, config);
        // With a different outcome the comparisons below would have no meaning, so this is an
        // ASSERT. It returns from checkCases, which means that the cases after the failing one are
        // not run. The parser's text is printed too, as it tells why a case that should parse did
        // not.
        ASSERT_EQ(r.outcome, c.outcome) << label << "-> " << r.text;
        switch (c.outcome) {
        case Outcome::Help: EXPECT_EQ(r.text, helpWant) << label; break;
        case Outcome::Error: EXPECT_EQ(r.text, c.message) << label; break;
        case Outcome::Proceed:
            // Files and options matter for Proceed alone. The fields config, noConfig and
            // classesGiven are not compared here; the PolicyFileOptions test looks at those.
            EXPECT_EQ(r.files, c.files) << label;
            EXPECT_EQ(r.options.showVersion, c.options.showVersion) << label;
            EXPECT_EQ(r.options.mode, c.options.mode) << label;
            EXPECT_EQ(r.options.format, c.options.format) << label;
            // The json and sarif fields have to agree with the format, so their wanted values are
            // derived from it. A case sets the format and leaves the two fields alone; whatever it
            // put into them would not be looked at.
            EXPECT_EQ(r.options.json, c.options.format == Format::Json) << label;
            EXPECT_EQ(r.options.sarif, c.options.format == Format::Sarif) << label;
            EXPECT_EQ(r.options.encoding, c.options.encoding) << label;
            EXPECT_EQ(r.options.keepGoing, c.options.keepGoing) << label;
            EXPECT_EQ(r.options.merge, c.options.merge) << label;
            EXPECT_EQ(r.options.filesFromGiven, c.options.filesFromGiven) << label;
            EXPECT_EQ(r.options.filesFrom, c.options.filesFrom) << label;
            EXPECT_EQ(r.options.color, c.options.color) << label;
            EXPECT_EQ(r.options.measure, c.options.measure) << label;
            EXPECT_EQ(r.options.jobs, c.options.jobs) << label;
            EXPECT_EQ(r.options.ambiguousWide, c.options.ambiguousWide) << label;
            EXPECT_EQ(r.options.scripts, c.options.scripts) << label;
            EXPECT_EQ(r.options.segments, c.options.segments) << label;
            EXPECT_EQ(r.options.binary, c.options.binary) << label;
            EXPECT_EQ(r.options.baseline, c.options.baseline) << label;
            EXPECT_EQ(r.options.normalize, c.options.normalize) << label;
            EXPECT_EQ(r.options.stripClasses, c.options.stripClasses) << label;
            EXPECT_EQ(r.options.outputEncoding, c.options.outputEncoding) << label;
            break;
        }
    }
}

// The three booleans stand for --version, --details and --json. The latter two become a mode and a
// format, as these are what checkCases compares; false leaves the default in place.
Options opts(bool version, bool details, bool json, std::string encoding) {
    Options o;
    o.showVersion = version;
    if (details) o.mode = Mode::Details;
    if (json) o.format = Format::Json;
    o.encoding = std::move(encoding);
    return o;
}

const Options kJson = opts(false, false, true, "");

// Starts from the defaults and lets the callable change them, so that a case can name the fields
// it touches inside the table itself.
template <class F>
Options with(F&& set) {
    Options o;
    set(o);
    return o;
}

// Rules that read the same in both styles.
std::vector<ParseCase> sharedCases(const std::string& jobs) {
    // Starts the message for a bad thread count; a case adds the value and the closing quote, as
    // in badJobs + "0'". The case -json uses it too: j takes a value, so the rest of the cluster,
    // "son", is read as the number. The option is named by the jobs argument, so in the slash
    // style even --jobs 1025 is reported under /j, /jobs.
    const std::string badJobs = "invalid argument for flag `" + jobs + "' (expected a number from 1 to 1024): `";
    // The inner lambda takes its own copy of n and is run at once by with, so nothing refers to
    // the argument afterwards.
    const auto withJobs = [](unsigned n) { return with([n](Options& o) { o.jobs = n; }); };
    // A lone dash, an empty argument and words with three dashes are files. The first -- ends the
    // options and is dropped, and a second one is a file. Of a repeated option the last value
    // counts. Arguments are read from left to right up to the first help or failure, hence --help
    // --bogus gives help but --bogus --help an error, and -?x gives help while -x? does not. In a
    // quoted value the escape \xff yields that raw byte, whereas a raw invalid byte turns into
    // U+FFFD. An unknown letter is reported as a whole UTF-8 character.
    return {
        proceed({}, {}),
        proceed({"a.txt", "-", "b.txt"}, {"a.txt", "-", "b.txt"}),
        proceed({"-", "", "---", "---json"}, {"-", "", "---", "---json"}),
        proceed({"--", "--json"}, {"--json"}),
        proceed({"--", "--", "-h", "--bogus"}, {"--", "-h", "--bogus"}),
        proceed({"a", "--json", "b"}, {"a", "b"}, kJson),
        proceed({"--json", "--json"}, {}, kJson),
        proceed({"x", "--measure"}, {"x"}, with([](Options& o) { o.measure = true; })),
        proceed({"--ambiguous=wide"}, {}, with([](Options& o) { o.ambiguousWide = true; })),
        proceed({"--ambiguous", "wide", "--ambiguous=narrow"}, {}),
        proceed({"--details", "x", "--version"}, {"x"}, opts(true, true, false, "")),
        proceed({"--version", "--encoding", "bogus", "missing.txt"}, {"missing.txt"},
                opts(true, false, false, "bogus")),
        proceed({"--encoding=utf16le"}, {}, withEncoding("utf16le")),
        proceed({"--encoding", "utf16le"}, {}, withEncoding("utf16le")),
        proceed({"--encoding=a=b"}, {}, withEncoding("a=b")),
        proceed({"--encoding=UTF-8", "--encoding", "UTF-16BE"}, {}, withEncoding("UTF-16BE")),
        proceed({"--encoding=UTF-8", "--encoding="}, {}, withEncoding("")),
        proceed({"--encoding", ""}, {}, withEncoding("")),
        proceed({"--encoding", "-"}, {}, withEncoding("-")),
        proceed({"--encoding", "---"}, {}, withEncoding("---")),
        proceed({"--", "--encoding", "x"}, {"--encoding", "x"}),
        // Quoted values are read as string literals.
        proceed({"--encoding", "\"UTF-8\""}, {}, withEncoding("UTF-8")),
        proceed({"--encoding=\"\""}, {}, withEncoding("")),
        proceed({"--encoding=\"a\\tb\\\\c\\\"d\""}, {}, withEncoding("a\tb\\c\"d")),
        proceed({"--encoding=\"\\a\\b\\f\\n\\r\\v\""}, {}, withEncoding("\a\b\f\n\r\v")),
        proceed({"--encoding=\"\\x41\\101\\xff\\377\""}, {}, withEncoding("AA\xff\xff")),
        proceed({"--encoding=\"\\u00e9\\U0001F600\""}, {}, withEncoding("\xC3\xA9\xF0\x9F\x98\x80")),
        proceed({"--encoding=\"a'b\tc\xC3\xA9\""}, {}, withEncoding("a'b\tc\xC3\xA9")),
        proceed({"--encoding=\"\xff\""}, {}, withEncoding("\xEF\xBF\xBD")),
        proceed({"--encoding=x\"y\""}, {}, withEncoding("x\"y\"")),
        // Help wins wherever it stands, once nothing before it failed.
        help({"--help"}),
        help({"-h"}),
        help({"-?"}),
        help({"--help", "--bogus"}),
        help({"--json", "x", "-h", "--encoding"}),
        help({"--version", "--help"}),
        help({"-?x"}),
        help({"-hh"}),
        help({"-help"}),
        help({"-h?=1"}),
        error({"--bogus", "--help"}, "unknown flag `bogus'"),
        error({"-x?"}, "unknown flag `x'"),
        error({"-1"}, "unknown flag `1'"),
        error({"--JSON"}, "unknown flag `JSON'"),
        error({"--Help"}, "unknown flag `Help'"),
        error({"-json"}, badJobs + "son'"),
        error({"--h"}, "unknown flag `h'"),
        error({"--?"}, "unknown flag `?'"),
        error({"--=x"}, "unknown flag `'"),
        error({"-\xC3\xA9x"}, "unknown flag `\xC3\xA9'"),
        error({"-\xffx"}, "unknown flag `\xff'"),
        error({"--encoding:X"}, "unknown flag `encoding:X'"),
        error({"--version", "--bogus"}, "unknown flag `bogus'"),
        error({"a", "--bogus=1", "b"}, "unknown flag `bogus'"),
        // Batch runs and colour.
        proceed({"-k", "a"}, {"a"}, with([](Options& o) { o.keepGoing = true; })),
        proceed({"--keep-going", "--per-file"}, {},
                with([](Options& o) { o.keepGoing = true, o.mode = Mode::PerFile; })),
        proceed({"--files0-from=-"}, {}, with([](Options& o) { o.filesFromGiven = true, o.filesFrom = "-"; })),
        proceed({"--files0-from", ""}, {}, with([](Options& o) { o.filesFromGiven = true; })),
        proceed({"--color=never"}, {}, with([](Options& o) { o.color = ColorMode::Never; })),
        proceed({"--color", "always", "--color=auto"}, {}, with([](Options& o) { o.color = ColorMode::Auto; })),
        // Threads: a whole number from 1 to 1024, also as the rest of a cluster.
        proceed({"-j4"}, {}, withJobs(4)),
        proceed({"-kj2", "x"}, {"x"}, with([](Options& o) { o.keepGoing = true, o.jobs = 2; })),
        proceed({"-j", "4", "x"}, {"x"}, withJobs(4)),
        proceed({"--jobs", "1"}, {}, withJobs(1)),
        proceed({"--jobs", "1024", "--jobs", "2"}, {}, withJobs(2)),
        error({"-j0"}, badJobs + "0'"),
        error({"--jobs", "1025"}, badJobs + "1025'"),
        error({"--jobs", "-1"}, "expected argument for flag `" + jobs + "', but got option `-1'"),
        error({"--jobs", "2x"}, badJobs + "2x'"),
        error({"--jobs", ""}, badJobs + "'"),
        error({"-j"}, "expected argument for flag `" + jobs + "'"),
    };
}

// Appends the style's own cases after the shared ones, so the shared rules are checked first. Both
// lists come by value, which allows the cases to be moved instead of copied again.
std::vector<ParseCase> withStyle(std::vector<ParseCase> cases, std::vector<ParseCase> more) {
    for (ParseCase& c : more) cases.push_back(std::move(c));
    return cases;
}

// In this style a slash has no meaning of its own: /json, /? and / are files, and /tmp can be the
// value of an option.
TEST(ParseCommandLine, PosixStyle) {
    const std::string badString = "invalid argument for flag `--encoding' (expected string): invalid syntax";
    // The word after --encoding is refused as a value when it merely looks like an option: -x=1 is
    // turned down although no such option exists, and --help there gives an error, not the help.
    // The double dash has a message of its own. An option without a value refuses even an empty
    // one, as in --json=. Files clash with --files0-from also when they follow -- or are a lone
    // dash.
    checkCases(
        Style::Posix,
        withStyle(
            sharedCases("-j, --jobs"),
            {
                proceed({"/tmp/x"}, {"/tmp/x"}),
                proceed({"/json", "/?", "/"}, {"/json", "/?", "/"}),
                proceed({"--encoding", "/tmp"}, {}, withEncoding("/tmp")),
                error({"--color=blue"}, "invalid argument for flag `--color' (expected auto, always or never): `blue'"),
                error({"--ambiguous=half"},
                      "invalid argument for flag `--ambiguous' (expected narrow or wide): `half'"),
                error({"--color="}, "invalid argument for flag `--color' (expected auto, always or never): `'"),
                error({"--files0-from=list", "a"}, "file operand `a' cannot be combined with flag `--files0-from'"),
                error({"--files0-from=list", "--", "-"},
                      "file operand `-' cannot be combined with flag `--files0-from'"),
                error({"--per-file", "--details"}, "flag `--per-file' cannot be combined with flag `--details'"),
                error({"--json=1"}, "bool flag `--json' cannot have an argument"),
                error({"--json="}, "bool flag `--json' cannot have an argument"),
                error({"--version=yes"}, "bool flag `--version' cannot have an argument"),
                error({"--details=0"}, "bool flag `--details' cannot have an argument"),
                error({"--help=1"}, "bool flag `-h, --help' cannot have an argument"),
                error({"-h=1"}, "bool flag `-h, --help' cannot have an argument"),
                error({"-?="}, "bool flag `-?' cannot have an argument"),
                error({"--encoding"}, "expected argument for flag `--encoding'"),
                error({"x", "--encoding"}, "expected argument for flag `--encoding'"),
                error({"--encoding", "--json"}, "expected argument for flag `--encoding', but got option `--json'"),
                error({"--encoding", "--help"}, "expected argument for flag `--encoding', but got option `--help'"),
                error({"--encoding", "-x=1"}, "expected argument for flag `--encoding', but got option `-x=1'"),
                error({"--encoding", "--"}, "expected argument for flag `--encoding', but got double dash `--'"),
                error({"--encoding", "\"bad"}, badString),
                error({"--encoding", "\""}, badString),
                error({"--encoding=\"a\"b\""}, badString),
                error({"--encoding=\"a\"\""}, badString),
                error({"--encoding=\"a\nb\""}, badString),
                error({"--encoding=\"\\q\""}, badString),
                error({"--encoding=\"\\'\""}, badString),
                error({"--encoding=\"\\x4\""}, badString),
                error({"--encoding=\"\\xg0\""}, badString),
                error({"--encoding=\"\\400\""}, badString),
                error({"--encoding=\"\\18\""}, badString),
                error({"--encoding=\"\\u00e\""}, badString),
                error({"--encoding=\"\\ud800\""}, badString),
                error({"--encoding=\"\\U00110000\""}, badString),
                error({"--encoding=\"abc\\\""}, badString),
                error({"--encoding=\"\\"}, badString),
                error({"--encoding", "\"x\"", "--encoding", "\"y"}, badString),
            }));
}

// Dashed options work in this style as well, with = before the value, while slashed ones take a
// colon. Messages use the slash form whichever was typed, so --json=1 is reported as /json.
TEST(ParseCommandLine, SlashStyle) {
    // The text is that of the dashed style but for the name of the option.
    const std::string badString = "invalid argument for flag `/encoding' (expected string): invalid syntax";
    // The first colon splits name and value, so /encoding:a:b gives a:b, while /encoding=utf8 is
    // one unknown name. A path such as /tmp/x is read as an option and needs -- in front; a lone
    // slash is a file, and also allowed as a value. After --encoding both /tmp and -1 look like
    // options and are refused. A single letter with a colon, as in /h:1, is unknown, whereas
    // /help:1 is a known option with an argument it may not have.
    checkCases(
        Style::Slash,
        withStyle(
            sharedCases("/j, /jobs"),
            {
                proceed({"--", "/tmp/x"}, {"/tmp/x"}),
                proceed({"/"}, {"/"}),
                proceed({"/json", "/details", "/version"}, {}, opts(true, true, true, "")),
                proceed({"/encoding:UTF-16LE"}, {}, withEncoding("UTF-16LE")),
                proceed({"/encoding", "UTF-16LE"}, {}, withEncoding("UTF-16LE")),
                proceed({"/encoding:a:b"}, {}, withEncoding("a:b")),
                proceed({"/encoding:"}, {}, withEncoding("")),
                proceed({"/encoding", "/"}, {}, withEncoding("/")),
                proceed({"/encoding:\"\\u00e9\""}, {}, withEncoding("\xC3\xA9")),
                proceed({"/k", "/files0-from:x"}, {},
                        with([](Options& o) { o.keepGoing = o.filesFromGiven = true, o.filesFrom = "x"; })),
                error({"/color:red"}, "invalid argument for flag `/color' (expected auto, always or never): `red'"),
                error({"/per-file", "/details"}, "flag `/per-file' cannot be combined with flag `/details'"),
                proceed({"/version", "/encoding", "bogus", "missing.txt"}, {"missing.txt"},
                        opts(true, false, false, "bogus")),
                help({"/?"}),
                help({"/h"}),
                help({"/help"}),
                help({"/help", "/bogus"}),
                error({"/bogus", "/help"}, "unknown flag `bogus'"),
                error({"/tmp/x"}, "unknown flag `tmp/x'"),
                error({"/encoding=utf8"}, "unknown flag `encoding=utf8'"),
                error({"/JSON"}, "unknown flag `JSON'"),
                error({"/x"}, "unknown flag `x'"),
                error({"//"}, "unknown flag `/'"),
                error({"/h:1"}, "unknown flag `h'"),
                error({"/?:"}, "unknown flag `?'"),
                error({"/\xC3\xA9"}, "unknown flag `\xC3\xA9'"),
                error({"--json=1"}, "bool flag `/json' cannot have an argument"),
                error({"/json:1"}, "bool flag `/json' cannot have an argument"),
                error({"/version:"}, "bool flag `/version' cannot have an argument"),
                error({"/help:1"}, "bool flag `/h, /help' cannot have an argument"),
                error({"--help=1"}, "bool flag `/h, /help' cannot have an argument"),
                error({"-h=1"}, "bool flag `/h, /help' cannot have an argument"),
                error({"-?=1"}, "bool flag `/?' cannot have an argument"),
                error({"--encoding"}, "expected argument for flag `/encoding'"),
                error({"/encoding"}, "expected argument for flag `/encoding'"),
                error({"--encoding", "--json"}, "expected argument for flag `/encoding', but got option `--json'"),
                error({"/encoding", "/json"}, "expected argument for flag `/encoding', but got option `/json'"),
                error({"--encoding", "/tmp"}, "expected argument for flag `/encoding', but got option `/tmp'"),
                error({"/encoding", "-1"}, "expected argument for flag `/encoding', but got option `-1'"),
                error({"--encoding", "--"}, "expected argument for flag `/encoding', but got double dash `--'"),
                error({"--encoding", "\"bad"}, badString),
                error({"/encoding:\"a\"b\""}, badString),
            }));
}

// However many options were given, the result holds one mode and one format. These cases fix which
// mode comes out when several options ask for one or when an option implies it.
TEST(ParseCommandLine, ModeAndFormatDecidedOnce) {
    // Builds the wanted options from the mode, the format and the two switches that go along with
    // a mode, merge and measure. The defaults describe a plain text report.
    const auto as = [](Mode mode, Format format = Format::Text, bool merge = false, bool measure = false) {
        return with([=](Options& o) { o.mode = mode, o.format = format, o.merge = merge, o.measure = measure; });
    };
    // The options --sarif, --allow and --scripts turn the run into a check by themselves, and
    // --sarif sets the format as well. Where two modes may stand together one of them wins:
    // --per-file with --partial gives Partial, and --summary with --per-file gives PerFile.
    // Merging is not a mode: alone it leaves Report in place, and with --partial it is a switch
    // next to Partial.
    checkCases(Style::Posix,
               {
                   proceed({}, {}, as(Mode::Report)),
                   proceed({"--check"}, {}, as(Mode::Check)),
                   proceed({"--check=bidi", "--json"}, {}, as(Mode::Check, Format::Json)),
                   proceed({"--sarif"}, {}, as(Mode::Check, Format::Sarif)),
                   proceed({"--allow=U+200D"}, {}, as(Mode::Check)),
                   proceed({"--scripts=single"}, {},
                           with([](Options& o) { o.mode = Mode::Check, o.scripts = check::ScriptLevel::Single; })),
                   proceed({"--json", "--inventory"}, {}, as(Mode::Inventory, Format::Json)),
                   proceed({"--per-file", "--partial"}, {}, as(Mode::Partial)),
                   proceed({"--partial", "--merge"}, {}, as(Mode::Partial, Format::Text, true)),
                   proceed({"--merge", "--per-file", "--json"}, {}, as(Mode::PerFile, Format::Json, true)),
                   proceed({"--merge"}, {}, as(Mode::Report, Format::Text, true)),
                   proceed({"--details", "--measure"}, {}, as(Mode::Details, Format::Text, false, true)),
                   proceed({"--summary", "--json"}, {}, as(Mode::Summary, Format::Json)),
                   proceed({"--merge", "--summary"}, {}, as(Mode::Summary, Format::Text, true)),
                   proceed({"--summary", "--per-file"}, {}, as(Mode::PerFile)),
                   proceed({"--segments=lines"}, {},
                           with([](Options& o) { o.mode = Mode::Segments, o.segments = report::SegmentUnit::Lines; })),
                   proceed({"--segments", "words"}, {},
                           with([](Options& o) { o.mode = Mode::Segments, o.segments = report::SegmentUnit::Words; })),
                   error({"--segments=chars"},
                         "invalid argument for flag `--segments' (expected graphemes, words or lines): `chars'"),
               });
}

// Either option makes the run a check without --check being typed. The last case shows what
// follows from that: --baseline with --inventory is reported as a clash of --check with
// --inventory, although --check is not among the arguments.
TEST(ParseCommandLine, BinaryAndBaselineAskForTheCheck) {
    // Wanted options for a check with the given handling of binary input and the given baseline
    // file; an empty name means that no baseline was asked for.
    const auto check = [](BinaryMode binary, std::string baseline, Format format = Format::Text) {
        return with(
            [=](Options& o) { o.mode = Mode::Check, o.binary = binary, o.baseline = baseline, o.format = format; });
    };
    // Skip is what remains when --binary is left out, as the baseline cases show. An empty
    // baseline name is refused by the parser itself, unlike an empty name for --files0-from, which
    // the shared cases let through.
    checkCases(Style::Posix,
               {
                   proceed({"--binary=error"}, {}, check(BinaryMode::Error, "")),
                   proceed({"--binary", "skip", "x"}, {"x"}, check(BinaryMode::Skip, "")),
                   proceed({"--baseline", "b.json", "--sarif"}, {}, check(BinaryMode::Skip, "b.json", Format::Sarif)),
                   proceed({"--check", "--baseline=b.json", "--binary=error", "--json"}, {},
                           check(BinaryMode::Error, "b.json", Format::Json)),
                   error({"--binary=maybe"}, "invalid argument for flag `--binary' (expected skip or error): `maybe'"),
                   error({"--binary"}, "expected argument for flag `--binary'"),
                   error({"--baseline="}, "invalid argument for flag `--baseline': empty file name"),
                   error({"--baseline=b", "--inventory"}, "flag `--check' cannot be combined with flag `--inventory'"),
               });
}

TEST(ParseCommandLine, FilterValues) {
    // Wanted options for a run that writes text. An output encoding without a value stands for
    // "same", each input's own encoding; leaving the option out gives UTF-8, so the two must not
    // be mixed up. A form without a value means no normalization, and a set of 0 means nothing to
    // strip.
    const auto filter = [](std::optional<measure::Form> form, check::ClassSet strip,
                           std::optional<scan::Encoding> output) {
        return with([=](Options& o) {
            o.mode = Mode::Filter, o.normalize = form, o.stripClasses = strip, o.outputEncoding = output;
        });
    };
    const auto bit = [](check::Class c) { return check::bit(c); };
    // The word all leaves out the nfc class when stripping, because that class cannot be stripped;
    // naming it outright is an error that points to --normalize=nfc. The cast is there because ~
    // and & may widen a small integer type to int.
    const auto noNfc = static_cast<check::ClassSet>(check::kAllClasses & ~bit(check::Class::Nfc));
    // Encoding names are read loosely, so " utf-16be" with its leading space and small letters is
    // accepted, but utf-16 without a byte order is not. Forms are strict, and NFC in capitals is
    // refused. Next to --strip, --allow does not start a check and the mode stays Filter. An
    // output encoding is an error unless the run normalizes or strips.
    checkCases(
        Style::Posix,
        {
            proceed({"--normalize=nfkd"}, {}, filter(measure::Form::NFKD, 0, scan::Encoding::Utf8)),
            proceed({"--normalize", "nfd", "--output-encoding=same"}, {}, filter(measure::Form::NFD, 0, {})),
            proceed({"--strip=bidi,invisible", "--output-encoding", " utf-16be"}, {},
                    filter({}, bit(check::Class::Bidi) | bit(check::Class::Invisible), scan::Encoding::Utf16Be)),
            proceed({"--strip=all", "--normalize=nfc"}, {}, filter(measure::Form::NFC, noNfc, scan::Encoding::Utf8)),
            proceed({"--strip=bidi", "--allow=U+200D"}, {}, filter({}, bit(check::Class::Bidi), scan::Encoding::Utf8)),
            error({"--normalize=NFC"},
                  "invalid argument for flag `--normalize' (expected nfc, nfd, nfkc or nfkd): `NFC'"),
            error({"--strip=bidi,nfc"},
                  "invalid argument for flag `--strip': class `nfc' cannot be stripped (use --normalize=nfc)"),
            error({"--strip=x"}, "invalid argument for flag `--strip': unknown class `x'"),
            error({"--strip"}, "expected argument for flag `--strip'"),
            error({"--normalize=nfc", "--output-encoding=utf-16"},
                  "invalid argument for flag `--output-encoding' (expected same, UTF-8, UTF-16LE, UTF-16BE, "
                  "UTF-32LE or UTF-32BE): `utf-16'"),
            error({"--output-encoding=same", "--check"},
                  "flag `--output-encoding' needs flag `--normalize' or `--strip'"),
        });
}

// Two options that cannot stand together are reported in an order set by the parser, not by the
// order typed. With --merge --details --per-file two pairs clash, and the message names per-file
// with details, not merge with details.
TEST(ParseCommandLine, FirstClashingPairIsReported) {
    // Takes the arguments and then the two names in the order the message has them, without
    // dashes. Written out, a "per-file" and "details" pair gives the same message as the one
    // spelled in full in the PosixStyle test.
    const auto clash = [](std::vector<std::string> args, std::string_view a, std::string_view b) {
        return error(std::move(args),
                     "flag `--" + std::string(a) + "' cannot be combined with flag `--" + std::string(b) + "'");
    };
    // The clash of the two formats comes before that of the modes: --details --sarif --json names
    // sarif and json. An option that implies a check is mostly reported as --check, for instance
    // --scripts=ascii with --measure; next to --segments, though, --allow is named itself. Where
    // --check meets both --per-file and --measure, per-file is the one reported. When adding an
    // option that clashes with others, give it a case here for each partner, so that its place in
    // the order is fixed.
    checkCases(Style::Posix, {
                                 clash({"--details", "--per-file"}, "per-file", "details"),
                                 clash({"--details", "--partial"}, "partial", "details"),
                                 clash({"--details", "--merge"}, "merge", "details"),
                                 clash({"--merge", "--details", "--per-file"}, "per-file", "details"),
                                 clash({"--details", "--partial", "--check"}, "partial", "details"),
                                 clash({"--json", "--sarif"}, "sarif", "json"),
                                 clash({"--details", "--sarif", "--json"}, "sarif", "json"),
                                 clash({"--details", "--check"}, "check", "details"),
                                 clash({"--inventory", "--allow=20"}, "check", "inventory"),
                                 clash({"--scripts=ascii", "--measure"}, "check", "measure"),
                                 clash({"--sarif", "--per-file"}, "check", "per-file"),
                                 clash({"--measure", "--per-file", "--check"}, "check", "per-file"),
                                 clash({"--check", "--partial"}, "check", "partial"),
                                 clash({"--check", "--merge"}, "check", "merge"),
                                 clash({"--check", "--measure"}, "check", "measure"),
                                 clash({"--inventory", "--details"}, "inventory", "details"),
                                 clash({"--inventory", "--per-file"}, "inventory", "per-file"),
                                 clash({"--inventory", "--partial"}, "inventory", "partial"),
                                 clash({"--inventory", "--merge"}, "inventory", "merge"),
                                 clash({"--measure", "--inventory"}, "inventory", "measure"),
                                 clash({"--details", "--summary"}, "summary", "details"),
                                 clash({"--summary", "--partial"}, "summary", "partial"),
                                 clash({"--summary", "--check"}, "check", "summary"),
                                 clash({"--inventory", "--summary"}, "inventory", "summary"),
                                 clash({"--segments=words", "--json"}, "segments", "json"),
                                 clash({"--details", "--segments=lines"}, "segments", "details"),
                                 clash({"--segments=lines", "--sarif"}, "segments", "sarif"),
                                 clash({"--allow=20", "--segments=lines"}, "segments", "allow"),
                                 clash({"--segments=lines", "--check"}, "segments", "check"),
                                 clash({"--segments=lines", "--inventory"}, "segments", "inventory"),
                                 clash({"--segments=lines", "--per-file"}, "segments", "per-file"),
                                 clash({"--segments=lines", "--partial"}, "segments", "partial"),
                                 clash({"--segments=lines", "--merge"}, "segments", "merge"),
                                 clash({"--segments=lines", "--measure"}, "segments", "measure"),
                                 clash({"--no-config", "--config=p.toml"}, "config", "no-config"),
                                 clash({"--json", "--normalize=nfc"}, "normalize", "json"),
                                 clash({"--normalize=nfc", "--sarif"}, "normalize", "sarif"),
                                 clash({"--normalize=nfc", "--allow=20"}, "normalize", "check"),
                                 clash({"--normalize=nfc", "--per-file"}, "normalize", "per-file"),
                                 clash({"--normalize=nfc", "--partial"}, "normalize", "partial"),
                                 clash({"--normalize=nfc", "--merge"}, "normalize", "merge"),
                                 clash({"--strip=bidi", "--details"}, "strip", "details"),
                                 clash({"--strip=bidi", "--check=bidi"}, "strip", "check"),
                                 clash({"--strip=bidi", "--inventory"}, "strip", "inventory"),
                                 clash({"--strip=bidi", "--measure"}, "strip", "measure"),
                             });
}

// The table runner parses at 80 columns throughout, so this is the test that shows the width in
// the configuration reaching the help text.
TEST(ParseCommandLine, HelpIsWrappedToTheGivenWidth) {
    const std::vector<std::string> args{"--help"};
    const ParseResult r = parseCommandLine(args, {Style::Posix, "tallix", 60});
    ASSERT_EQ(r.outcome, Outcome::Help);
    EXPECT_EQ(r.text, kPosixHelp60);
}

TEST(ParseCommandLine, PolicyFileOptions) {
    // Holds the fields that checkCases does not compare, along with the mode, as some of these
    // options start a check and others do not.
    struct Case {
        std::vector<std::string> args;
        std::string config;
        bool noConfig;
        bool classesGiven;
        Mode mode;
    };
    // A file named with --config does not start a check by itself, so that run stays a report. The
    // classesGiven field follows the last --check: after --check=bidi a bare --check sets it back
    // to false. With --allow the run becomes a check, yet no classes count as given.
    const Case cases[] = {
        {{"--config=ci/p.toml", "--check"}, "ci/p.toml", false, false, Mode::Check},
        {{"--config", "p.toml"}, "p.toml", false, false, Mode::Report},  // a check's setting only
        {{"--no-config", "--sarif"}, "", true, false, Mode::Check},
        {{"--check=bidi"}, "", false, true, Mode::Check},
        {{"--check=bidi", "--check"}, "", false, false, Mode::Check},  // the default classes again
        {{"--allow=20"}, "", false, false, Mode::Check},
    };
    for (const Case& c : cases) {
        const ParseResult r = parseCommandLine(c.args, ParseConfig{Style::Posix, "tallix", 80});
        // If the parse fails, the text holds the error message, and the options below would not be
        // worth comparing.
        ASSERT_EQ(r.outcome, ParseResult::Outcome::Proceed) << r.text;
        EXPECT_EQ(r.options.config, c.config);
        EXPECT_EQ(r.options.noConfig, c.noConfig);
        EXPECT_EQ(r.options.classesGiven, c.classesGiven);
        EXPECT_EQ(r.options.mode, c.mode);
    }
}

}  // namespace
}  // namespace tallix::app
