// Sharded runs: partial documents of parts of the inputs, merged, give the
// report of one run over all of them, measures included; merging is
// associative; documents of another format or Unicode version, or broken
// ones, or without the measures asked for, are refused.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

// UTF-8 text drawn from a small palette: ASCII, Latin, Greek, CJK, emoji,
// a combining mark, line ends, a tab and an unassigned code point.
std::string randomText(std::mt19937& rng, std::size_t length) {
    static const char* const kPalette[] = {
        "a",        "Z",        " ", "\n", "\r\n", "\xC3\xA9", "\xCE\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
        "\xCC\x81", "\xCD\xB8", "7", "\t", "\r",   "."};
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out += kPalette[std::uniform_int_distribution<std::size_t>(0, std::size(kPalette) - 1)(rng)];
    }
    return out;
}

TEST(Partial, ShardsMergeToTheSingleRun) {
    std::mt19937 rng(20261217);
    for (int round = 0; round < 12; ++round) {
        Files f;
        const int inputs = std::uniform_int_distribution<int>(1, 6)(rng);
        std::vector<std::string> names;
        for (int i = 0; i < inputs; ++i) {
            names.push_back("in" + std::to_string(i) + ".txt");
            // Some inputs are empty, some one character long.
            const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 3)(rng) == 0
                                           ? std::uniform_int_distribution<std::size_t>(0, 1)(rng)
                                           : std::uniform_int_distribution<std::size_t>(2, 400)(rng);
            f.write(names.back(), randomText(rng, length));
        }
        // Every other round with the measures.
        const std::vector<std::string> flags =
            round % 2 == 1 ? std::vector<std::string>{"--measure"} : std::vector<std::string>{};
        // Cut the inputs into consecutive shards, one partial each.
        std::vector<std::string> partials;
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t take = std::uniform_int_distribution<std::size_t>(1, names.size() - at)(rng);
            std::vector<std::string> args = flags;
            args.push_back("--partial");
            args.insert(args.end(), names.begin() + static_cast<std::ptrdiff_t>(at),
                        names.begin() + static_cast<std::ptrdiff_t>(at + take));
            const RunResult r = runIn(f, args);
            ASSERT_EQ(r.status, 0) << r.err;
            partials.push_back("part" + std::to_string(partials.size()) + ".json");
            f.write(partials.back(), r.out);
            at += take;
        }
        // Merged partials merge again to the same (associativity).
        std::vector<std::string> nested = flags;
        nested.insert(nested.end(), {"--partial", "--merge"});
        nested.insert(nested.end(), partials.begin(), partials.begin() + (partials.size() + 1) / 2);
        const RunResult head = runIn(f, nested);
        ASSERT_EQ(head.status, 0) << head.err;
        f.write("nested.json", head.out);
        std::vector<std::string> regrouped{"nested.json"};
        regrouped.insert(regrouped.end(), partials.begin() + static_cast<std::ptrdiff_t>((partials.size() + 1) / 2),
                         partials.end());

        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{}, {"--json"}, {"--per-file"}, {"--per-file", "--json"}}) {
            std::vector<std::string> single = flags;
            single.insert(single.end(), mode.begin(), mode.end());
            single.insert(single.end(), names.begin(), names.end());
            const RunResult want = runIn(f, single);
            for (const std::vector<std::string>* docs : {&partials, &regrouped}) {
                std::vector<std::string> merge = single;
                merge.resize(flags.size() + mode.size());
                merge.push_back("--merge");
                merge.insert(merge.end(), docs->begin(), docs->end());
                const RunResult got = runIn(f, merge);
                std::string what = "round " + std::to_string(round);
                for (const std::string& a : merge) what += " " + a;
                EXPECT_EQ(got.out, want.out) << what;
                EXPECT_EQ(got.err, want.err) << what;
                EXPECT_EQ(got.status, want.status) << what;
            }
        }
    }
}

// Partials merged in stages, in any grouping, give byte for byte the output
// of one run: a merged partial keeps the measures its inputs carry whether
// or not --measure is given again.
TEST(Partial, StagedMergesInAnyGrouping) {
    std::mt19937 rng(20261218);
    Files f;
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("in" + std::to_string(i) + ".txt");
        f.write(names.back(), randomText(rng, i == 2 ? 1 : 50 + 40 * static_cast<std::size_t>(i)));
    }
    // Each grouping: the partial documents of the first stage, by the
    // inputs they hold, then merged partials over consecutive stretches of
    // them, then the merge of the last stage.
    const std::vector<std::vector<std::vector<std::size_t>>> groupings = {
        {{0, 1, 2, 3, 4, 5}},
        {{0}, {1}, {2}, {3}, {4}, {5}},
        {{0, 1}, {2, 3, 4}, {5}},
        {{0}, {1, 2, 3, 4}, {5}},
    };
    for (const bool measured : {false, true}) {
        const std::vector<std::string> flags =
            measured ? std::vector<std::string>{"--measure"} : std::vector<std::string>{};
        std::vector<std::string> parts;  // one per input
        for (const std::string& name : names) {
            std::vector<std::string> args = flags;
            args.insert(args.end(), {"--partial", name});
            const RunResult r = runIn(f, args);
            ASSERT_EQ(r.status, 0) << r.err;
            parts.push_back("p-" + name + ".json");
            f.write(parts.back(), r.out);
        }
        for (std::size_t g = 0; g < groupings.size(); ++g) {
            // Stage one: the groups; stage two: the first two groups merged
            // again, without --measure, when there are more than two.
            std::vector<std::string> stage;
            for (std::size_t k = 0; k < groupings[g].size(); ++k) {
                std::vector<std::string> args{"--merge", "--partial"};
                for (const std::size_t i : groupings[g][k]) args.push_back(parts[i]);
                const RunResult r = runIn(f, args);
                ASSERT_EQ(r.status, 0) << r.err;
                stage.push_back("g" + std::to_string(g) + "-" + std::to_string(k) + ".json");
                f.write(stage.back(), r.out);
            }
            if (stage.size() > 2) {
                const RunResult r = runIn(f, {"--merge", "--partial", stage[0], stage[1]});
                ASSERT_EQ(r.status, 0) << r.err;
                f.write("g-head.json", r.out);
                stage.erase(stage.begin(), stage.begin() + 2);
                stage.insert(stage.begin(), "g-head.json");
            }
            for (const std::vector<std::string>& mode :
                 {std::vector<std::string>{}, {"--json"}, {"--per-file"}, {"--summary", "--json"}}) {
                std::vector<std::string> single = flags;
                single.insert(single.end(), mode.begin(), mode.end());
                std::vector<std::string> merge = single;
                single.insert(single.end(), names.begin(), names.end());
                merge.push_back("--merge");
                merge.insert(merge.end(), stage.begin(), stage.end());
                const RunResult want = runIn(f, single);
                std::string what = "grouping " + std::to_string(g);
                for (const std::string& a : merge) what += " " + a;
                expectResult(runIn(f, merge), {want.out, want.err, want.status}, what);
            }
            // A merged partial is the partial of one run.
            std::vector<std::string> whole = flags;
            whole.push_back("--partial");
            whole.insert(whole.end(), names.begin(), names.end());
            std::vector<std::string> merge{"--merge", "--partial"};
            merge.insert(merge.end(), stage.begin(), stage.end());
            EXPECT_EQ(runIn(f, merge).out, runIn(f, whole).out) << "grouping " << g;
        }
    }
}

// Measures are all or nothing in a merge: the first input that differs from
// those before it is named.
TEST(Partial, RefusesMixedMeasures) {
    Files f;
    f.write("a.txt", "ab");
    const std::string plain = runIn(f, {"--partial", "a.txt", "a.txt"}).out;
    const std::string measured = runIn(f, {"--partial", "--measure", "a.txt", "a.txt"}).out;
    f.write("plain.json", plain);
    f.write("measured.json", measured);
    // A merged partial is written an input at a time: one that fails stops
    // it where it is, unclosed ("]}" and the line feed missing).
    const auto cut = [](const std::string& doc) { return doc.substr(0, doc.size() - 3); };
    const struct {
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {{"--merge", "--partial", "plain.json", "measured.json"},
         cut(plain),
         "measured.json: input 1 has measures; the inputs before it have none"},
        {{"--merge", "--partial", "measured.json", "plain.json"},
         cut(measured),
         "plain.json: input 1 has no measures; the inputs before it have them"},
        {{"--merge", "measured.json", "plain.json"},
         "",
         "plain.json: input 1 has no measures; the inputs before it have them"},
        {{"--merge", "--json", "plain.json", "measured.json"},
         "",
         "measured.json: input 1 has measures; the inputs before it have none"},
        {{"--merge", "--measure", "measured.json", "plain.json"},
         "",
         "plain.json: input 1 has no measures (made without --measure)"},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.args) what += " " + a;
        expectResult(runIn(f, c.args), {c.out, "level=ERROR msg=\"" + c.err + "\"\n", 1}, what);
    }
}

TEST(Partial, NamesAndStandardInput) {
    Files f;
    const std::string odd = "odd\xFF\n name.txt";
    f.write(odd, "AB");
    const RunResult part = runIn(f, {"--partial", odd, "-"}, "\xC3\xA9\xC3\xA9");
    ASSERT_EQ(part.status, 0) << part.err;
    // A name that is not UTF-8 comes back byte for byte; the document can
    // come from standard input.
    const RunResult want = runIn(f, {"--per-file", odd, "-"}, "\xC3\xA9\xC3\xA9");
    const RunResult got = runIn(f, {"--per-file", "--merge"}, part.out);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.status, 0);
    // A merged single code point gives the detail report, as one run would.
    const RunResult one = runIn(f, {"--partial", "-"}, "x");
    EXPECT_EQ(runIn(f, {"--merge"}, one.out).out, runIn(f, {}, "x").out);
}

TEST(Partial, RefusesWhatItCannotMerge) {
    Files f;
    const std::string head = R"({"tallix":"partial","format":1,"unicode":"18.0.0","inputs":)";
    const struct {
        std::string doc;
        std::string err;
    } cases[] = {
        {R"({"tallix":"partial","format":2,"unicode":"18.0.0","inputs":[]})",
         "doc.json: partial format 2 is not supported (this tallix reads format 1)"},
        {R"({"tallix":"partial","format":1,"unicode":"17.0.0","inputs":[]})",
         "doc.json: partial made with Unicode 17.0.0 tables; these are Unicode 18.0.0"},
        {"{\"encoding\":\"UTF-8\"}",
         "doc.json: not a tallix partial document: no \\\"tallix\\\":\\\"partial\\\" member"},
        {"[1, 2", "doc.json: not a tallix partial document: unterminated array at byte 5"},
        {head + "[{\"name\":\"a\",\"encoding\":\"UTF-8\",\"code_points\":2,\"counts\":[[65,1]]}]}",
         "doc.json: not a tallix partial document: input 1's counts do not add up to its code points"},
        {head + "[{\"name\":\"a\",\"encoding\":\"UTF-9\",\"code_points\":0,\"counts\":[]}]}",
         "doc.json: not a tallix partial document: input 1 has no known encoding"},
        {head + "[{\"name\":\"a\",\"encoding\":\"UTF-8\",\"code_points\":2,\"counts\":[[66,1],[65,1]]}]}",
         "doc.json: not a tallix partial document: input 1 has a count out of order or range"},
    };
    for (const auto& c : cases) {
        f.write("doc.json", c.doc);
        const RunResult r = runIn(f, {"--merge", "doc.json"});
        EXPECT_EQ(r.out, "") << c.err;
        EXPECT_EQ(r.err, "level=ERROR msg=\"" + c.err + "\"\n");
        EXPECT_EQ(r.status, 1) << c.err;
    }
    // Measures are merged only from partials that carry them, well formed.
    const std::string plain = runIn(f, {"--partial", "-"}, "ab").out;
    f.write("plain.json", plain);
    EXPECT_EQ(runIn(f, {"--merge", "--measure", "plain.json"}).err,
              "level=ERROR msg=\"plain.json: input 1 has no measures (made without --measure)\"\n");
    std::string broken = runIn(f, {"--partial", "--measure", "-"}, "ab").out;
    const std::string yes = "\"nfd\":[\"yes\"]";
    broken.replace(broken.find(yes), yes.size(), "\"nfd\":[\"no\"]");
    f.write("broken.json", broken);
    const RunResult bad = runIn(f, {"--merge", "--measure", "broken.json"});
    EXPECT_EQ(bad.err,
              "level=ERROR msg=\"broken.json: not a tallix partial document: input 1 has a malformed \\\"nfd\\\" "
              "measure\"\n");
    EXPECT_EQ(bad.status, 1);

    const RunResult missing = runIn(f, {"--merge", "gone.json"});
    EXPECT_EQ(missing.err,
              "level=ERROR msg=\"open failed: path gone.json: open gone.json: No such file or directory\"\n");
    EXPECT_EQ(runIn(f, {"--merge", "--details"}).err, "flag `--merge' cannot be combined with flag `--details'\n");
}

}  // namespace
}  // namespace tallix::e2e
