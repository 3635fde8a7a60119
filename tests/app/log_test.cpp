/*
 * Pins the log output byte for byte in its two forms, plain key=value text and the console form
 * with optional colour. The tests build up from the quoting rule to whole lines, then to the
 * choice of form and colour, and end with loggers that write into a pipe which is read back. Each
 * pipe is read after the writing is done, so what a test logs must fit into the pipe's buffer.
 */
#include "app/log.hpp"

#include <gtest/gtest.h>

#include "support/pipe_drain.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "text/utf8.hpp"

namespace tallix::app {
namespace {

TEST(NeedsQuoting, Table) {
    // Quotes are needed for empty text, spaces, =, a double quote, the controls below U+0020,
    // bytes that are not valid UTF-8, and characters beyond ASCII that are not printable. U+007F
    // goes without, and U+FFFD needs them even when it is validly encoded. The NUL case passes its
    // length of 4, since a string_view made from the bare literal would end before the NUL.
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {"-", false},
        {"UTF-16LE", false},
        {"notes.txt", false},
        {"C:\\x.txt", false},  // a backslash alone is fine
        {"my file.txt", true},
        {"a=b.txt", true},
        {"say\"hi\"", true},
        {"tab\tx", true},
        {"nl\n", true},
        {std::string_view("nul\0", 4), true},
        {"\x1f", true},
        {"del\x7f", false},
        {"caf\xC3\xA9", false},
        {"\xE2\x82\xAC", false},      // U+20AC
        {"\xF0\x9F\x98\x80", false},  // U+1F600
        {"\xEF\xBF\xBD", true},       // U+FFFD
        {"bad\xff", true},
        {"\xC3", true},          // cut off
        {"\xED\xA0\x80", true},  // encoded surrogate
        {"\xC2\x80", true},      // U+0080, a control
        {"\xCD\xB8", true},      // U+0378, unassigned
        {"\xE2\x80\x8B", true},  // U+200B, a format character
        {"\xEE\x80\x80", true},  // U+E000, private use
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(needsQuoting(text), want) << text;
}

TEST(NeedsQuoting, EveryWhiteSpaceBeyondAscii) {
    const CodePoint spaces[] = {0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (CodePoint c : spaces) {
        // The letter in front makes the space the second character, so a look at the start of the
        // text alone would fail here.
        std::string s = "a";
        text::appendUtf8(s, c);
        EXPECT_TRUE(needsQuoting(s)) << std::hex << c;
    }
}

// One record with the exact line wanted from each form, line break included.
struct LineCase {
    Level level;
    std::string_view message;
    std::vector<Attr> attrs;
    std::string_view text;
    std::string_view console;
};

TEST(LogLines, BothForms) {
    // The text form quotes a message, key or value just where it must. The console form quotes
    // each attribute value, even the number 2, and leaves the message and the keys bare, though
    // with controls escaped. That is why C:\x.txt is unchanged in the text form but has its
    // backslash doubled in the console form. Levels without a name are written as a distance from
    // a named one: 2 is INFO+2, 12 is ERROR+4 and -6 is DEBUG-2, and they get no colour.
    const LineCase cases[] = {
        {Level::Warn,
         "input contains unassigned code points",
         {{"count", 2}},
         "level=WARN msg=\"input contains unassigned code points\" count=2\n",
         "\x1b[93mWARN\x1b[0m input contains unassigned code points "
         "\x1b[95mcount\x1b[0m=\x1b[94m\"2\"\x1b[0m\n"},
        {Level::Warn,
         "BOM overrides --encoding",
         {{"source", "-"}, {"bom", "UTF-16LE"}, {"encoding", "UTF-8"}},
         "level=WARN msg=\"BOM overrides --encoding\" source=- bom=UTF-16LE encoding=UTF-8\n",
         "\x1b[93mWARN\x1b[0m BOM overrides --encoding "
         "\x1b[95msource\x1b[0m=\x1b[94m\"-\"\x1b[0m "
         "\x1b[95mbom\x1b[0m=\x1b[94m\"UTF-16LE\"\x1b[0m "
         "\x1b[95mencoding\x1b[0m=\x1b[94m\"UTF-8\"\x1b[0m\n"},
        {Level::Error,
         "open failed: path a b: no such file",
         {},
         "level=ERROR msg=\"open failed: path a b: no such file\"\n",
         "\x1b[31mERROR\x1b[0m open failed: path a b: no such file\n"},
        {Level::Info, "ready", {}, "level=INFO msg=ready\n", "\x1b[96mINFO\x1b[0m ready\n"},
        {Level::Debug, "", {}, "level=DEBUG msg=\"\"\n", "\x1b[95mDEBUG\x1b[0m \n"},
        {static_cast<Level>(2), "x", {}, "level=INFO+2 msg=x\n", "INFO+2 x\n"},
        {static_cast<Level>(-6), "x", {}, "level=DEBUG-2 msg=x\n", "DEBUG-2 x\n"},
        {static_cast<Level>(12), "x", {}, "level=ERROR+4 msg=x\n", "ERROR+4 x\n"},
        {Level::Warn,
         "m",
         {{"source", "my file.txt"}, {"n", -3}},
         "level=WARN msg=m source=\"my file.txt\" n=-3\n",
         "\x1b[93mWARN\x1b[0m m \x1b[95msource\x1b[0m=\x1b[94m\"my file.txt\"\x1b[0m "
         "\x1b[95mn\x1b[0m=\x1b[94m\"-3\"\x1b[0m\n"},
        {Level::Warn,
         "m",
         {{"source", "a=b.txt"}, {"path", "C:\\x.txt"}},
         "level=WARN msg=m source=\"a=b.txt\" path=C:\\x.txt\n",
         "\x1b[93mWARN\x1b[0m m \x1b[95msource\x1b[0m=\x1b[94m\"a=b.txt\"\x1b[0m "
         "\x1b[95mpath\x1b[0m=\x1b[94m\"C:\\\\x.txt\"\x1b[0m\n"},
        {Level::Warn,
         "m",
         {{"q", "say \"hi\""}, {"c", "a\tb\x01"}},
         "level=WARN msg=m q=\"say \\\"hi\\\"\" c=\"a\\tb\\x01\"\n",
         "\x1b[93mWARN\x1b[0m m \x1b[95mq\x1b[0m=\x1b[94m\"say \\\"hi\\\"\"\x1b[0m "
         "\x1b[95mc\x1b[0m=\x1b[94m\"a\\tb\\x01\"\x1b[0m\n"},
        {Level::Warn,
         "m",
         {{"bad", "x\xff"},
          {"r", "\xEF\xBF\xBD"},
          {"nbsp",
           "a\xC2\xA0"
           "b"}},
         "level=WARN msg=m bad=\"x\\xff\" r=\"\xEF\xBF\xBD\" nbsp=\"a\\u00a0b\"\n",
         "\x1b[93mWARN\x1b[0m m \x1b[95mbad\x1b[0m=\x1b[94m\"x\\xff\"\x1b[0m "
         "\x1b[95mr\x1b[0m=\x1b[94m\"\xEF\xBF\xBD\"\x1b[0m "
         "\x1b[95mnbsp\x1b[0m=\x1b[94m\"a\\u00a0b\"\x1b[0m\n"},
        {Level::Warn,
         "caf\xC3\xA9",
         {{"k y", ""}, {"\xC3\xA9", "\xC3\xA9"}},
         "level=WARN msg=caf\xC3\xA9 \"k y\"=\"\" \xC3\xA9=\xC3\xA9\n",
         "\x1b[93mWARN\x1b[0m caf\xC3\xA9 \x1b[95mk y\x1b[0m=\x1b[94m\"\"\x1b[0m "
         "\x1b[95m\xC3\xA9\x1b[0m=\x1b[94m\"\xC3\xA9\"\x1b[0m\n"},
        {Level::Error, "tab\there", {}, "level=ERROR msg=\"tab\\there\"\n", "\x1b[31mERROR\x1b[0m tab\\there\n"},
        // A message naming a file shows it safely on a terminal.
        {Level::Error,
         "x\x1b[41mRED\xe2\x80\xae.txt\xff: invalid UTF-8",
         {},
         "level=ERROR msg=\"x\\x1b[41mRED\\u202e.txt\\xff: invalid UTF-8\"\n",
         "\x1b[31mERROR\x1b[0m x\\x1b[41mRED\\u202e.txt\\xff: invalid UTF-8\n"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(formatTextLine(c.level, c.message, c.attrs), c.text) << c.message;
        EXPECT_EQ(formatConsoleLine(c.level, c.message, c.attrs), c.console) << c.message;
    }
}

TEST(LogLines, ConsoleFormWithoutColour) {
    const Attr attrs[] = {{"source", "a b"}, {"n", 2}};
    // Turning colour off removes the colour codes and nothing else: the number keeps its quotes,
    // and an ESC inside a message is still written out as \x1b.
    EXPECT_EQ(formatConsoleLine(Level::Warn, "m", attrs, false), "WARN m source=\"a b\" n=\"2\"\n");
    EXPECT_EQ(formatConsoleLine(Level::Error, "e\x1b[0m", {}, false), "ERROR e\\x1b[0m\n");
}

TEST(LogLook, ColourFollowsTheOptionThenTheEnvironment) {
    struct Case {
        bool terminal;
        ColorMode mode;
        const char* noColor;
        const char* term;
        LogForm form;
        bool colour;
    };
    // On a terminal the form is Console in each case and just the colour varies; elsewhere the
    // form is Text unless the mode is Always. Always also overrides NO_COLOR and a dumb terminal,
    // which count in Auto mode. A missing TERM is not taken for a dumb one.
    const Case cases[] = {
        {true, ColorMode::Auto, nullptr, "xterm", LogForm::Console, true},
        {false, ColorMode::Auto, nullptr, "xterm", LogForm::Text, false},
        {true, ColorMode::Auto, "1", "xterm", LogForm::Console, false},
        {true, ColorMode::Auto, "", "xterm", LogForm::Console, true},  // empty NO_COLOR does not count
        {true, ColorMode::Auto, nullptr, "dumb", LogForm::Console, false},
        {true, ColorMode::Auto, nullptr, nullptr, LogForm::Console, true},
        {true, ColorMode::Never, nullptr, "xterm", LogForm::Console, false},
        {false, ColorMode::Never, nullptr, "xterm", LogForm::Text, false},
        {false, ColorMode::Always, nullptr, "xterm", LogForm::Console, true},
        {true, ColorMode::Always, "1", "dumb", LogForm::Console, true},
    };
    for (const Case& c : cases) {
        const LogLook look = logLook(c.terminal, c.mode, c.noColor, c.term);
        EXPECT_EQ(look.form, c.form) << c.terminal << static_cast<int>(c.mode);
        EXPECT_EQ(look.colour, c.colour) << c.terminal << static_cast<int>(c.mode);
    }
}

using testsupport::drain;

TEST(Logger, WritesRecordsAtOrAboveTheThreshold) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    {
        // The inner scope ends the logger before its descriptor is closed.
        Logger log(p[1], LogForm::Text);
        log.debug("dropped");
        log.info("kept", {{"n", 1}});
        log.warn("input contains unassigned code points", {{"count", std::size_t{7}}});
        log.error("it failed");
        // The same logger changes form and threshold in place, so the debug line dropped above is
        // let through now.
        log.configure(p[1], LogForm::Console, Level::Debug);
        log.debug("shown");
    }
    ::close(p[1]);
    // A pipe reports its end once the write end is closed, so the close has to come before this
    // read.
    EXPECT_EQ(drain(p[0]),
              "level=INFO msg=kept n=1\n"
              "level=WARN msg=\"input contains unassigned code points\" count=7\n"
              "level=ERROR msg=\"it failed\"\n"
              "\x1b[95mDEBUG\x1b[0m shown\n");
}

TEST(Logger, IgnoresFailedWrites) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ::close(p[1]);
    // Writing here fails with EBADF, and the test passes if error() returns normally. Closing the
    // read end alone would raise SIGPIPE instead, which by default ends the process.
    Logger log(p[1], LogForm::Text);  // a closed descriptor
    log.error("nowhere to go");
    ::close(p[0]);
}

TEST(SetupLogging, PipeGetsTheTextForm) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    EXPECT_FALSE(colorfulStderr(p[1]));
    Logger& log = setupLogging(p[1]);
    EXPECT_EQ(&log, &defaultLogger());
    log.error("x y");
    // The default logger outlives this test, so it is turned back to standard error before the
    // pipe's descriptor is closed.
    setupLogging(2);
    ::close(p[1]);
    EXPECT_EQ(drain(p[0]), "level=ERROR msg=\"x y\"\n");
}

}  // namespace
}  // namespace tallix::app
