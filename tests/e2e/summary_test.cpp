// The summary whatever the input's length (--summary), and the one
// normalization verdict of a run with the measures: the exact verdicts in
// place of the quick check's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// The total of a per-file report, in the form of a report of its own: the
// text after the total's heading, or the JSON object of "total" on a line.
std::string totalOf(const std::string& perFile, bool json) {
    if (json) {
        const std::size_t at = perFile.find(",\"total\":");
        if (at == std::string::npos || !perFile.ends_with("}\n")) return "(no total) " + perFile;
        return perFile.substr(at + 9, perFile.size() - 2 - (at + 9)) + "\n";
    }
    const std::size_t at = perFile.find("==> total: 1 input <==\n");
    return at == std::string::npos ? "(no total) " + perFile : perFile.substr(at + 23);
}

TEST(Summary, TheAggregateWhateverTheLength) {
    // One character, one code point of two bytes, a cluster of two, two
    // characters, with and without the measures: the summary is the total a
    // per-file run prints, which is the aggregate of the same counts.
    for (const std::string input : {"x", "\xC3\xA9", "e\xCC\x81", "xy", "\xF0\x9F\x98\x80"}) {
        for (const std::vector<std::string>& flags :
             {std::vector<std::string>{}, {"--json"}, {"--measure"}, {"--json", "--measure"}}) {
            const bool json = flags.size() > 0 && flags[0] == "--json";
            std::vector<std::string> summary = flags, perFile = flags;
            summary.push_back("--summary");
            perFile.push_back("--per-file");
            const RunResult r = runTallix({.args = summary, .stdinBytes = input});
            std::string what = input;
            for (const std::string& a : summary) what += " " + a;
            expectResult(r, {totalOf(runTallix({.args = perFile, .stdinBytes = input}).out, json), "", 0}, what);
        }
    }
    expectRun(
        {.args = {"--json", "--summary"}, .stdinBytes = "x"},
        {"{\"encoding\":\"UTF-8\",\"age\":\"ASCII\",\"assigned\":1,\"unassigned\":0,\"chars\":1,\"ages\":{\"ASCII\":1},"
         "\"categories\":{\"Ll\":1},\"blocks\":{\"ASCII\":1},\"scripts\":{\"Latn\":1},\"eaw\":{\"Na\":1},"
         "\"bidi\":{\"L\":1},\"numeric\":{\"None\":1},\"props\":{\"Alphabetic\":1,\"Cased\":1,"
         "\"Grapheme_Base\":1,\"ID_Continue\":1,\"ID_Start\":1,\"Lowercase\":1,\"XID_Continue\":1,"
         "\"XID_Start\":1},\"normalized\":\"all\",\"norm\":{\"nfc\":\"yes\",\"nfd\":\"yes\",\"nfkc\":\"yes\","
         "\"nfkd\":\"yes\"}}\n",
         "", 0});
    // Nothing to summarize, and two characters: as without --summary.
    expectRun({.args = {"--json", "--summary"}}, {"{\"chars\":0}\n", "", 0});
    expectRun({.args = {"--summary"}}, {"", "", 0});
    for (const std::string format : {"--json", "--no-progress"}) {
        const RunResult plain = runTallix({.args = {format}, .stdinBytes = "xy"});
        expectRun({.args = {format, "--summary"}, .stdinBytes = "xy"}, {plain.out, plain.err, plain.status});
    }
    // A merge of one character, as one run would.
    Files f;
    f.write("one.json", runIn(f, {"--partial", "-"}, "x").out);
    EXPECT_EQ(runIn(f, {"--merge", "--summary", "--json", "one.json"}).out,
              runTallix({.args = {"--json", "--summary"}, .stdinBytes = "x"}).out);
    // What it cannot be combined with.
    for (const std::string other : {"--details", "--partial", "--check", "--inventory"}) {
        const std::string first = other == "--check" || other == "--inventory" ? other : "--summary";
        const std::string second = first == "--summary" ? other : "--summary";
        expectRun({.args = {"--summary", other}},
                  {"", "flag `" + first + "' cannot be combined with flag `" + second + "'\n", 1});
    }
}

// With the measures, the summary's verdict is theirs: exact, never "maybe".
TEST(Summary, OneNormalizationVerdictWithTheMeasures) {
    // An e with an acute (NFD no), then a letter with 5000 acutes: too long
    // a stretch to check in NFC or NFKC.
    std::string longSegment = "\u00E9a";
    for (int i = 0; i < 5000; ++i) longSegment += "\u0301";
    const struct {
        std::string label, input;
        std::string quick, quickMap;  // without --measure
        std::string exact, exactMap;  // with it
    } cases[] = {
        {"composes no further", "\xC3\xA9\xCC\x81", "maybe",
         "\"nfc\":\"maybe\",\"nfd\":\"no\",\"nfkc\":\"maybe\",\"nfkd\":\"no\"", "NFC, NFKC",
         "\"nfc\":\"yes\",\"nfd\":\"no\",\"nfkc\":\"yes\",\"nfkd\":\"no\""},
        {"composes", "e\xCC\x81\xC3\xA9", "maybe",
         "\"nfc\":\"maybe\",\"nfd\":\"no\",\"nfkc\":\"maybe\",\"nfkd\":\"no\"", "no",
         "\"nfc\":\"no\",\"nfd\":\"no\",\"nfkc\":\"no\",\"nfkd\":\"no\""},
        {"in every form", "ab", "all", "\"nfc\":\"yes\",\"nfd\":\"yes\",\"nfkc\":\"yes\",\"nfkd\":\"yes\"", "all",
         "\"nfc\":\"yes\",\"nfd\":\"yes\",\"nfkc\":\"yes\",\"nfkd\":\"yes\""},
        {"a ligature", "x\xEF\xAC\x81", "NFC, NFD", "\"nfc\":\"yes\",\"nfd\":\"yes\",\"nfkc\":\"no\",\"nfkd\":\"no\"",
         "NFC, NFD", "\"nfc\":\"yes\",\"nfd\":\"yes\",\"nfkc\":\"no\",\"nfkd\":\"no\""},
        {"too long to check", longSegment, "maybe",
         "\"nfc\":\"maybe\",\"nfd\":\"no\",\"nfkc\":\"maybe\",\"nfkd\":\"no\"", "unknown",
         "\"nfc\":\"unknown\",\"nfd\":\"no\",\"nfkc\":\"unknown\",\"nfkd\":\"no\""},
    };
    for (const auto& c : cases) {
        for (const bool measured : {false, true}) {
            const std::string& label = measured ? c.exact : c.quick;
            const std::string& map = measured ? c.exactMap : c.quickMap;
            std::vector<std::string> args{"--no-progress"};
            if (measured) args.push_back("--measure");
            const RunResult text = runTallix({.args = args, .stdinBytes = c.input});
            EXPECT_NE(text.out.find("\n Normalized: " + label + "\n"), std::string::npos) << c.label << "\n"
                                                                                          << text.out;
            args[0] = "--json";
            const RunResult json = runTallix({.args = args, .stdinBytes = c.input});
            EXPECT_NE(json.out.find(",\"normalized\":\"" + label + "\",\"norm\":{" + map + "}"), std::string::npos)
                << c.label << "\n"
                << json.out.substr(0, 2000);
            EXPECT_EQ(json.status, 0) << c.label;
        }
    }
}

}  // namespace
}  // namespace tallix::e2e
