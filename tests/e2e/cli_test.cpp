// The command line of the built program: help, version, parse errors and the
// two forms of the diagnostic log, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "e2e/run.hpp"
#include "support/help_texts.hpp"
#include "version/version.hpp"

namespace tallix::e2e {
namespace {

// What the program prints for help: the text and one more line break.
std::string help80(std::string_view program) { return testdata::posixHelp80(program) + "\n"; }

const std::string kHelp60 = testdata::kPosixHelp60 + "\n";

// The version line of this build's settings; its forms are tested with the
// version module, so any configured version passes here.
const std::string kVersionLine = version::binaryBuildVersion(true) + "\n";

TEST(CommandLine, HelpOnAPipeIs80Columns) {
    const std::vector<std::vector<std::string>> requests = {
        {"--help"},
        {"-h"},
        {"-?"},
        {"--json", "-h", "--bogus"},
        {"--version", "--help"},
        {"-?h"},
        {"--help", "--encoding"},
    };
    for (const auto& args : requests) expectRun({.args = args}, {help80("tallix"), "", 0});
}

TEST(CommandLine, HelpIsWrappedToTheTerminalOnStdout) {
    expectRun({.args = {"--help"}, .stdoutTty = true, .columns = 60}, {kHelp60, "", 0});
    expectRun({.args = {"--help"}, .stdoutTty = true, .columns = 80}, {help80("tallix"), "", 0});
    // Only standard output counts.
    expectRun({.args = {"--help"}, .stderrTty = true, .columns = 60}, {help80("tallix"), "", 0});
}

TEST(CommandLine, HelpNamesTheProgramByItsLastPathElement) {
    expectRun({.args = {"-h"}, .argv0 = "/opt/tools/tally-x"}, {help80("tally-x"), "", 0});
    expectRun({.args = {"-h"}, .argv0 = "bin/tallix//"}, {help80("tallix"), "", 0});
    expectRun({.args = {"-h"}, .argv0 = "C:\\bin\\tallix.exe"}, {help80("C:\\bin\\tallix.exe"), "", 0});
}

TEST(CommandLine, Version) {
    expectRun({.args = {"--version"}}, {kVersionLine, "", 0});
    expectRun({.args = {"--version", "--encoding", "bogus", "missing.txt"}}, {kVersionLine, "", 0});
    expectRun({.args = {"missing.txt", "--details", "--version", "--version"}}, {kVersionLine, "", 0});
    expectRun({.args = {"--version"}, .stdoutTty = true, .stderrTty = true}, {kVersionLine, "", 0});
}

TEST(CommandLine, ParseErrors) {
    const std::pair<std::vector<std::string>, std::string_view> cases[] = {
        {{"-1"}, "unknown flag `1'\n"},
        {{"--JSON"}, "unknown flag `JSON'\n"},
        {{"--bogus", "--help"}, "unknown flag `bogus'\n"},
        {{"--version", "--bogus"}, "unknown flag `bogus'\n"},
        {{"-x?"}, "unknown flag `x'\n"},
        {{"--encoding:UTF-8"}, "unknown flag `encoding:UTF-8'\n"},
        {{"--json=1"}, "bool flag `--json' cannot have an argument\n"},
        {{"--help=1"}, "bool flag `-h, --help' cannot have an argument\n"},
        {{"-?=1"}, "bool flag `-?' cannot have an argument\n"},
        {{"--encoding"}, "expected argument for flag `--encoding'\n"},
        {{"--encoding", "--json"}, "expected argument for flag `--encoding', but got option `--json'\n"},
        {{"--encoding", "--"}, "expected argument for flag `--encoding', but got double dash `--'\n"},
        {{"--encoding", "\"UTF-8"}, "invalid argument for flag `--encoding' (expected string): invalid syntax\n"},
    };
    for (const auto& [args, err] : cases) {
        expectRun({.args = args}, {"", std::string(err), 1});
        // The parser's messages are plain text on a terminal too.
        expectRun({.args = args, .stderrTty = true}, {"", std::string(err), 1});
    }
}

TEST(DiagnosticLog, KeyValueFormWhenStderrIsNoTerminal) {
    expectRun({.args = {"--version"}, .redirects = {{1, "/dev/full", O_WRONLY}}},
              {"", "level=ERROR msg=\"write /dev/stdout: No space left on device\"\n", 1});
}

TEST(DiagnosticLog, ColouredFormOnATerminal) {
    expectRun({.args = {"--version"}, .stderrTty = true, .redirects = {{1, "/dev/full", O_WRONLY}}},
              {"", "\x1b[31mERROR\x1b[0m write /dev/stdout: No space left on device\n", 1});
}

// Warnings carry their attributes in order: quoted where needed in the
// key=value form, always quoted in the coloured form. The report itself is
// not looked at here.
TEST(DiagnosticLog, WarningsWithAttributes) {
    const std::string unassigned = "\xCD\xB8";  // U+0378
    const std::string utf16WithBom = std::string(
        "\xFF\xFE"
        "A\0",
        4);
    const Redirect noReport{1, "/dev/null", O_WRONLY};

    expectRun({.stdinBytes = unassigned, .redirects = {noReport}},
              {"", "level=WARN msg=\"input contains unassigned code points\" count=1\n", 0});
    expectRun({.stdinBytes = unassigned, .stderrTty = true, .redirects = {noReport}},
              {"",
               "\x1b[93mWARN\x1b[0m input contains unassigned code points "
               "\x1b[95mcount\x1b[0m=\x1b[94m\"1\"\x1b[0m\n",
               0});

    expectRun({.args = {"--encoding", "UTF-8"}, .stdinBytes = utf16WithBom, .redirects = {noReport}},
              {"", "level=WARN msg=\"BOM overrides --encoding\" source=- bom=UTF-16LE encoding=UTF-8\n", 0});
    expectRun({.args = {"--encoding", "UTF-8"}, .stdinBytes = utf16WithBom, .stderrTty = true, .redirects = {noReport}},
              {"",
               "\x1b[93mWARN\x1b[0m BOM overrides --encoding "
               "\x1b[95msource\x1b[0m=\x1b[94m\"-\"\x1b[0m "
               "\x1b[95mbom\x1b[0m=\x1b[94m\"UTF-16LE\"\x1b[0m "
               "\x1b[95mencoding\x1b[0m=\x1b[94m\"UTF-8\"\x1b[0m\n",
               0});
}

// TALLIX_ISA caps the kernels the program runs and changes no output; a
// value that names no level is told, and ignored.
TEST(DiagnosticLog, InstructionSetSetting) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "plain ASCII words, then caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n";
    const RunResult plain = runTallix({.args = {"--measure"}, .stdinBytes = text});
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(plain.err, "");
    for (const char* level : {"", "portable", "sse2", "avx2", "avx512"}) {
        expectRun({.args = {"--measure"}, .stdinBytes = text, .env = {{"TALLIX_ISA", level}}}, {plain.out, "", 0},
                  std::string("TALLIX_ISA=") + level);
    }
    expectRun(
        {.args = {"--measure"}, .stdinBytes = text, .env = {{"TALLIX_ISA", "AVX2"}}},
        {plain.out,
         "level=WARN msg=\"unknown TALLIX_ISA value ignored\" value=AVX2 known=\"portable sse2 avx2 avx512\"\n", 0});
}

}  // namespace
}  // namespace tallix::e2e
