#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "measure/normalize.hpp"
#include "measure/normcheck.hpp"

namespace tallix::measure {
namespace {

using Text = std::vector<CodePoint>;

Text parse(const std::string& field) {
    Text out;
    std::istringstream in(field);
    std::string w;
    while (in >> w) out.push_back(static_cast<CodePoint>(std::stoul(w, nullptr, 16)));
    return out;
}

std::string hex(const Text& t) {
    std::string s;
    char buf[16];
    for (const CodePoint c : t) {
        std::snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", static_cast<unsigned>(c));
        s += buf;
    }
    return s;
}

// Every invariant of every line, and every code point outside part 1
// unchanged by all four forms. The streaming check must agree with the
// comparison of each column with its normalized forms.
TEST(Normalize, EveryLineOfTheConformanceFile) {
    std::ifstream in(TALLIX_TEST_DATA_DIR "/NormalizationTest.txt");
    ASSERT_TRUE(in) << "NormalizationTest.txt not found under " TALLIX_TEST_DATA_DIR;
    std::vector<bool> inPart1(0x110000, false);
    std::string line;
    int number = 0, part = -1, cases = 0, failures = 0;
    constexpr Form kAll[] = {Form::NFC, Form::NFD, Form::NFKC, Form::NFKD};
    while (std::getline(in, line)) {
        ++number;
        if (line.starts_with("@Part")) {
            part = line[5] - '0';
            continue;
        }
        line = line.substr(0, line.find('#'));
        if (line.empty()) continue;
        std::vector<Text> c;
        std::istringstream fields(line);
        std::string f;
        while (std::getline(fields, f, ';') && c.size() < 5) c.push_back(parse(f));
        ASSERT_EQ(c.size(), 5u) << "line " << number;
        if (part == 1) inPart1[static_cast<std::size_t>(c[0][0])] = true;
        ++cases;
        // Expected form of column i: NFC c2 for 1-3, c4 for 4-5; NFD c3 / c5;
        // NFKC c4; NFKD c5.
        const int want[4][5] = {{1, 1, 1, 3, 3}, {2, 2, 2, 4, 4}, {3, 3, 3, 3, 3}, {4, 4, 4, 4, 4}};
        for (int form = 0; form < 4; ++form) {
            for (int i = 0; i < 5; ++i) {
                const Text& expected = c[static_cast<std::size_t>(want[form][i])];
                const Text got = normalize(c[static_cast<std::size_t>(i)], kAll[form]);
                const bool inForm = c[static_cast<std::size_t>(i)] == expected;
                const bool checked = !firstDifference(c[static_cast<std::size_t>(i)], kAll[form]).has_value();
                if ((got != expected || inForm != checked) && ++failures <= 10) {
                    ADD_FAILURE() << "line " << number << " form " << form << " column " << i + 1 << ": "
                                  << hex(c[static_cast<std::size_t>(i)]) << " gave " << hex(got) << ", expected "
                                  << hex(expected) << (inForm != checked ? " (check disagrees)" : "");
                }
            }
        }
    }
    EXPECT_GT(cases, 19000);
    int unchanged = 0;
    for (CodePoint c = 0; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || inPart1[static_cast<std::size_t>(c)]) continue;
        const Text one{c};
        for (const Form f : kAll) {
            if (normalize(one, f) != one && ++failures <= 10) ADD_FAILURE() << hex(one) << " changed";
        }
        ++unchanged;
    }
    EXPECT_GT(unchanged, 1000000);
    EXPECT_EQ(failures, 0);
}

struct CheckCase {
    std::u32string text;
    Form form;
    std::optional<std::size_t> first;
};

TEST(NormalizationCheck, FirstDifferenceInStreams) {
    const CheckCase cases[] = {
        {U"plain ascii", Form::NFC, std::nullopt},
        {U"caf\u00E9", Form::NFC, std::nullopt},
        {U"caf\u00E9", Form::NFD, 3},
        {U"cafe\u0301", Form::NFC, 3},
        {U"cafe\u0301", Form::NFD, std::nullopt},
        {U"a\u0301\u0316", Form::NFD, 1},         // marks out of canonical order
        {U"x\n\u0301", Form::NFC, std::nullopt},  // a mark after a line end joins nothing
        {U"\uFB01x", Form::NFKC, 0},
        {U"\uFB01x", Form::NFC, std::nullopt},
        {U"\u1100\u1161", Form::NFC, 0},  // conjoining jamo compose
        {U"\uAC00", Form::NFD, 0},
    };
    for (const CheckCase& c : cases) {
        const Text t(c.text.begin(), c.text.end());
        EXPECT_EQ(firstDifference(t, c.form), c.first) << hex(t) << " form " << static_cast<int>(c.form);
    }
}

TEST(NormalizationCheck, LongSegmentsAreCutNotHeld) {
    NormalizationCheck check;
    std::uint64_t column = 1;
    check.ascii('a', {1, column++});
    // A million marks in order: in NFD all along, so nothing is cut there;
    // in NFC they may compose with the 'a', which would need the whole run.
    for (int i = 0; i < 1000000; ++i) check.next(0x0308, kindOf(0x0308), {1, column++});
    const auto answers = check.finish();
    EXPECT_EQ(answers[0].verdict, Verdict::Unknown);
    EXPECT_EQ(answers[0].at.column, 1u);
    EXPECT_EQ(answers[1].verdict, Verdict::Yes);
}

}  // namespace
}  // namespace tallix::measure
