// The check's policy file and inline allow marks through the built program:
// found in the working folder or a parent, named with --config, ignored with
// --no-config; its allow list, paths, exclusions and classes in text, JSON
// and SARIF; its errors with the file, line and key; byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// U+205F then U+200B, each after one letter.
const std::string kSpaces = "x\xE2\x81\x9Fy\xE2\x80\x8Bz\n";
// The same offsets with U+20AC in place of U+205F, which nothing finds.
const std::string kSpacesLeft = "x\xE2\x82\xACy\xE2\x80\x8Bz\n";

const std::string kPolicy =
    "# the repository's policy\n"
    "allow = [\"U+205F\"]\n"
    "exclude = [\"*.bin\", \"vendor/**\"]\n"
    "[allow-paths]\n"
    "\"docs/**\" = [\"U+2000..U+200F\"]\n";

const std::string kZeroWidthText = "a.txt:1:4: invisible: U+200B ZERO WIDTH SPACE\nx<U+205F>y<U+200B>z\n          ^\n";

// A folder with the policy, a file it allows part of, one under docs/ it
// allows in full, and excluded files that could not even be read.
void lay(const Files& files) {
    std::filesystem::create_directories(files.path("docs"));
    std::filesystem::create_directories(files.path("vendor/lib"));
    std::filesystem::create_directories(files.path("sub/deeper"));
    files.write(".tallix.toml", kPolicy);
    files.write("a.txt", kSpaces);
    files.write("docs/b.txt", kSpaces);
    files.write("c.bin", "\xFF\xFE\xFD");
    files.write("vendor/lib/d.txt", "\xFF");
}

TEST(Policy, AllowsPathsAndExclusionsInEveryForm) {
    Files files;
    lay(files);
    const std::vector<std::string> inputs = {"a.txt", "docs/b.txt", "c.bin", "vendor/lib/d.txt"};
    std::vector<std::string> args = {"--check"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    expectResult(runIn(files, args), {kZeroWidthText, "", 2}, "text");
    args[0] = "--check=invisible";
    args.insert(args.begin(), "--json");
    expectResult(runIn(files, args),
                 {"{\"findings\":[{\"file\":\"a.txt\",\"line\":1,\"column\":4,\"byte\":5,\"cp\":\"U+200B\",\"name\":"
                  "\"ZERO WIDTH SPACE\",\"class\":\"invisible\",\"reason\":\"\"}],\"counts\":{\"invisible\":1},"
                  "\"files\":2}\n",
                  "", 2},
                 "json");
    // SARIF: as a run without the policy over the files it leaves.
    Files plain;
    std::filesystem::create_directories(plain.path("docs"));
    plain.write("a.txt", kSpacesLeft);
    plain.write("docs/b.txt", "xyz\n");
    const RunResult want = runIn(plain, {"--sarif", "--no-config", "a.txt", "docs/b.txt"});
    ASSERT_EQ(want.status, 2);
    ASSERT_NE(want.out.find("U+200B"), std::string::npos);
    expectResult(runIn(files, {"--sarif", "a.txt", "docs/b.txt", "c.bin"}), {want.out, "", 2}, "sarif");
    // With --keep-going, and on two threads, the same.
    args = {"--check", "-k", "-j2"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    expectResult(runIn(files, args), {kZeroWidthText, "", 2}, "-k -j2");
    // Standard input is under no path: only the policy's own allow list.
    expectResult(runIn(files, {"--check"}, kSpaces), {"-" + kZeroWidthText.substr(5), "", 2}, "stdin");
    // Without the policy, everything.
    args = {"--check", "--no-config", "a.txt", "docs/b.txt"};
    expectResult(
        runIn(files, args),
        {"a.txt:1:2: invisible: U+205F MEDIUM MATHEMATICAL SPACE (shows as a space)\nx<U+205F>y<U+200B>z\n ^\n" +
             kZeroWidthText +
             "docs/b.txt:1:2: invisible: U+205F MEDIUM MATHEMATICAL SPACE (shows as a space)\nx<U+205F>y<U+200B>z\n ^\n"
             "docs/b.txt:1:4: invisible: U+200B ZERO WIDTH SPACE\nx<U+205F>y<U+200B>z\n          ^\n",
         "", 2},
        "--no-config");
    // Every input excluded: nothing is read, not even standard input.
    expectResult(
        runIn(files, {"--check", "--json", "c.bin"}, kSpaces),
        {"{\"findings\":[],\"counts\":{\"bidi\":0,\"invisible\":0,\"confusable\":0,\"control\":0,\"nonchar\":0,"
         "\"unassigned\":0},\"files\":0}\n",
         "", 0},
        "all excluded");
    // Outside the check, no policy is read.
    files.write(".tallix.toml", "nonsense");
    EXPECT_EQ(runIn(files, {"--json", "a.txt"}).status, 0);
}

TEST(Policy, FoundInAParentAndNamedWithConfig) {
    Files files;
    lay(files);
    // From sub/deeper, the names lead back up; the paths are still the
    // policy folder's.
    const auto inDeeper = [&](std::vector<std::string> args) {
        return runTallix({.args = std::move(args), .workDir = files.path("sub/deeper")});
    };
    expectResult(inDeeper({"--check", "../../a.txt", "../../docs/b.txt", "../../c.bin"}),
                 {"../../" + kZeroWidthText, "", 2}, "parent");
    // A file named with --config: its own folder holds its paths.
    files.write("sub/strict.toml", "classes = \"bidi\"\n");
    expectResult(inDeeper({"--check", "--config=../strict.toml", "../../a.txt", "../../docs/b.txt"}), {"", "", 0},
                 "--config");
    files.write("sub/deeper/p.toml", "[allow-paths]\n\"*.txt\" = [\"U+200B\"]\n");
    expectResult(
        inDeeper({"--check", "--config", "p.toml", "../../a.txt"}),
        {"../../a.txt:1:2: invisible: U+205F MEDIUM MATHEMATICAL SPACE (shows as a space)\nx<U+205F>y<U+200B>z\n ^\n" +
             std::string("../../") + kZeroWidthText,
         "", 2},
        "--config outside its folder");
    expectResult(
        inDeeper({"--check", "--config=none.toml", "../../a.txt"}),
        {"", "level=ERROR msg=\"open failed: path none.toml: open none.toml: No such file or directory\"\n", 1},
        "missing --config");
    expectResult(inDeeper({"--check", "--config=p.toml", "--no-config"}),
                 {"", "flag `--config' cannot be combined with flag `--no-config'\n", 1}, "clash");
}

TEST(Policy, ClassesGiveWayToTheCommandLine) {
    Files files;
    files.write(".tallix.toml", "classes = \"nonascii\"\n");
    files.write("a.txt", "caf\xC3\xA9\n");
    expectResult(runIn(files, {"--check", "a.txt"}),
                 {"a.txt:1:4: nonascii: U+00E9 LATIN SMALL LETTER E WITH ACUTE\ncaf<U+00E9>\n   ^\n", "", 2}, "policy");
    expectResult(runIn(files, {"--check=bidi", "a.txt"}), {"", "", 0}, "command line");
    EXPECT_EQ(runIn(files, {"--sarif", "--no-config", "a.txt"}).status, 0);
}

// The file's script level holds unless --scripts names one.
TEST(Policy, ScriptLevelGivesWayToTheCommandLine) {
    Files files;
    files.write(".tallix.toml", "scripts = \"ascii\"\n");
    files.write("a.txt", "caf\xC3\xA9\n");
    expectResult(runIn(files, {"--check", "a.txt"}),
                 {"a.txt:1:4: confusable: U+00E9 LATIN SMALL LETTER E WITH ACUTE (not ASCII in one word)\n"
                  "caf<U+00E9>\n   ^\n",
                  "", 2},
                 "policy");
    expectResult(runIn(files, {"--check", "--scripts=highly", "a.txt"}), {"", "", 0}, "command line");
}

TEST(Policy, MalformedFilesStopTheRun) {
    struct Case {
        std::string policy;
        std::string message;
    };
    const Case cases[] = {
        {"# allowed\nallow = [\n  \"U+205F\", \"U+ZZ\"]\n",
         "../.tallix.toml:3: key \\\"allow\\\": \\\"U+ZZ\\\" is not a code point or range"},
        {"scripts = \"highly\"\ncolor = \"red\"\n", "../.tallix.toml:2: unknown key \\\"color\\\""},
        {"scripts = \"loose\"\n",
         "../.tallix.toml:1: key \\\"scripts\\\": \\\"loose\\\" is not highly, moderately, single or ascii"},
    };
    for (const Case& c : cases) {
        Files files;
        std::filesystem::create_directories(files.path("src"));
        files.write(".tallix.toml", c.policy);
        files.write("src/a.txt", "plain\n");
        expectResult(runTallix({.args = {"--check", "--json", "a.txt"}, .workDir = files.path("src")}),
                     {"", "level=ERROR msg=\"" + c.message + "\"\n", 1}, c.policy);
        expectResult(runTallix({.args = {"--check", "--no-config", "a.txt"}, .workDir = files.path("src")}),
                     {"", "", 0}, "--no-config");
    }
    // Not TOML: the reader's own words, with the file and the line.
    Files files;
    files.write(".tallix.toml", "allow = [\"U+205F\"\n\n");
    const RunResult r = runIn(files, {"--check"}, "x\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("level=ERROR msg=\".tallix.toml:")) << r.err;
}

TEST(Policy, InlineMarksLetTheirLineThrough) {
    Files files;
    files.write("a.py",
                "x = \"\xE2\x80\xAE\"  # tallix-allow\n"
                "y = \"\xE2\x80\xAE\xE2\x80\x8B\"  # tallix-allow: U+200B\n"
                "p\xD0\xB0ypal = 1  # tallix-allow: confusable\n");
    expectResult(runIn(files, {"--check", "a.py"}),
                 {"a.py:2:6: bidi: U+202E RIGHT-TO-LEFT OVERRIDE (still open at end of line)\n"
                  "y = \"<U+202E><U+200B>\"  # tallix-allow: U+200B\n"
                  "     ^\n",
                  "", 2},
                 "text");
    expectResult(runIn(files, {"--check", "--json", "a.py"}),
                 {"{\"findings\":[{\"file\":\"a.py\",\"line\":2,\"column\":6,\"byte\":31,\"cp\":\"U+202E\",\"name\":"
                  "\"RIGHT-TO-LEFT OVERRIDE\",\"class\":\"bidi\",\"reason\":\"still open at end of line\"}],"
                  "\"counts\":{\"bidi\":1,\"invisible\":0,\"confusable\":0,\"control\":0,\"nonchar\":0,"
                  "\"unassigned\":0},\"files\":1}\n",
                  "", 2},
                 "json");
}

// --strip reads the same file: its allow list and paths keep what they
// allow, an input it excludes is written unstripped, its script level holds
// unless --scripts names one, and its classes leave --strip's own list alone.
TEST(Policy, StripKeepsWhatThePolicyAllows) {
    const auto stripped = [](int count) {
        return "level=INFO msg=stripped class=invisible count=" + std::to_string(count) + "\n";
    };
    Files files;
    std::filesystem::create_directories(files.path("docs"));
    std::filesystem::create_directories(files.path("vendor/lib"));
    files.write(".tallix.toml", kPolicy);
    files.write("a.txt", kSpaces);
    files.write("docs/b.txt", kSpaces);
    files.write("vendor/lib/d.txt", kSpaces);
    const std::string kept = "x\xE2\x81\x9Fyz\n";
    for (const std::string jobs : {"-j1", "-j2"}) {
        expectResult(runIn(files, {"--strip=invisible", jobs, "a.txt", "docs/b.txt", "vendor/lib/d.txt"}),
                     {kept + kSpaces + kSpaces, stripped(1), 0}, "policy " + jobs);
    }
    // Standard input is under no path: only the file's own allow list.
    expectResult(runIn(files, {"--strip=invisible"}, kSpaces), {kept, stripped(1), 0}, "stdin");
    expectResult(runIn(files, {"--strip=invisible", "--no-config", "a.txt", "docs/b.txt", "vendor/lib/d.txt"}),
                 {"xyz\nxyz\nxyz\n", stripped(6), 0}, "--no-config");
    // Named with --config; its classes do not change what is stripped.
    files.write("bidi.toml", "classes = \"bidi\"\n");
    expectResult(runIn(files, {"--strip=invisible", "--config=bidi.toml", "a.txt"}), {"xyz\n", stripped(2), 0},
                 "--config");
    // The file's script level, and --scripts over it.
    files.write("ascii.toml", "scripts = \"ascii\"\n");
    files.write("cafe.txt", "caf\xC3\xA9 x\n");
    const std::string confusable = "level=INFO msg=stripped class=confusable count=";
    expectResult(runIn(files, {"--strip=confusable", "--config=ascii.toml", "cafe.txt"}),
                 {"caf x\n", confusable + "1\n", 0}, "script level");
    expectResult(runIn(files, {"--strip=confusable", "--config=ascii.toml", "--scripts=highly", "cafe.txt"}),
                 {"caf\xC3\xA9 x\n", confusable + "0\n", 0}, "--scripts");
    // A malformed file stops the run before anything is written.
    files.write("bad.toml", "scripts = \"loose\"\n");
    expectResult(runIn(files, {"--strip=invisible", "--config=bad.toml", "a.txt"}),
                 {"",
                  "level=ERROR msg=\"bad.toml:1: key \\\"scripts\\\": \\\"loose\\\" is not highly, moderately, "
                  "single or ascii\"\n",
                  1},
                 "malformed");
}

}  // namespace
}  // namespace tallix::e2e
