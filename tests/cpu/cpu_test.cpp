// The levels, the setting that caps them, and the registry choosing each
// family's kernel by the active level.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cpu/cpu.hpp"
#include "cpu/kernels.hpp"

namespace tallix::cpu {
namespace {

// Each name must parse back to its own level. Parsing is exact: a prefix such as "avx", another
// case or a stray space gives nullopt, not the nearest level.
TEST(Cpu, LevelNames) {
    for (const Level level : kLevels) EXPECT_EQ(parseLevel(levelName(level)), level) << levelName(level);
    EXPECT_EQ(levelName(Level::Avx512), "avx512");
    for (const char* wrong : {"", "AVX2", "avx", "sse4", " sse2", "avx2 "}) EXPECT_EQ(parseLevel(wrong), std::nullopt);
}

TEST(Cpu, IsaSetting) {
    struct Case {
        const char* value;
        std::optional<Level> level;
        bool unknown;
    };
    // Unset and empty both mean no cap and are not reported as unknown. A value that does not
    // parse, including a list such as "sse2,avx2", also gives no cap, but sets unknown() and keeps
    // its text in value.
    const Case cases[] = {
        {nullptr, std::nullopt, false}, {"", std::nullopt, false},         {"portable", Level::Portable, false},
        {"avx2", Level::Avx2, false},   {"avx512", Level::Avx512, false},  {"AVX2", std::nullopt, true},
        {"neon", std::nullopt, true},   {"sse2,avx2", std::nullopt, true},
    };
    for (const Case& c : cases) {
        const IsaSetting s = parseIsaSetting(c.value);
        const std::string what = c.value == nullptr ? "unset" : c.value;
        EXPECT_EQ(s.level, c.level) << what;
        EXPECT_EQ(s.unknown(), c.unknown) << what;
        EXPECT_EQ(s.value, c.value == nullptr ? "" : c.value) << what;
    }
}

TEST(Cpu, CapLevel) {
    using enum Level;
    const std::vector<Level> avx2Machine{Portable, Sse2, Avx2};
    const std::vector<Level> plainMachine{Portable};
    struct Case {
        // A reference, so both machine vectors have to outlive the table of cases.
        const std::vector<Level>& supported;
        std::optional<Level> cap;
        Level want;
    };
    // The cap is an upper bound, not a request: Avx512 on the AVX2 machine gives Avx2, and Avx2 on
    // the plain one gives Portable.
    const Case cases[] = {
        {avx2Machine, std::nullopt, Avx2}, {avx2Machine, Avx512, Avx2},       {avx2Machine, Avx2, Avx2},
        {avx2Machine, Sse2, Sse2},         {avx2Machine, Portable, Portable}, {plainMachine, std::nullopt, Portable},
        {plainMachine, Avx2, Portable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capLevel(c.supported, c.cap), c.want)
            << c.supported.size() << " levels, cap " << (c.cap ? levelName(*c.cap) : "none");
    }
}

TEST(Cpu, SupportedLevels) {
    const std::vector<Level> levels = supportedLevels();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), Level::Portable);
    // Strictly rising, so no level is listed twice.
    for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_LT(levels[i - 1], levels[i]);
    for (const Level level : kLevels) {
        EXPECT_EQ(supports(level), std::find(levels.begin(), levels.end(), level) != levels.end()) << levelName(level);
    }
    EXPECT_TRUE(supports(active())) << levelName(active());
}

// A family of this test: each kernel answers its level. It has none for
// AVX2, so at that level it keeps the SSE2 one.
int answerPortable() { return 0; }
// The numbers returned must equal the enumerator values of Level, since the test compares them
// with static_cast<int>(chosen).
int answerSse2() { return 1; }
int answerAvx512() { return 3; }

using AnswerFn = int (*)();
// Listed out of order, so a choice made by position instead of by level would fail.
constexpr Impl<AnswerFn> kAnswerImpls[] = {
    {Level::Avx512, answerAvx512},
    {Level::Portable, answerPortable},
    {Level::Sse2, answerSse2},
};
Family<AnswerFn> answerFamily("test-answer", kAnswerImpls);

TEST(Cpu, ForceChoosesEveryFamilyAgain) {
    const Level before = active();
    const std::vector<const FamilyBase*> all = families();
    // Checked before the first force, because a failed ASSERT leaves the test at once and would
    // skip restoring the level.
    ASSERT_NE(std::find(all.begin(), all.end(), &answerFamily), all.end());
    for (const Level level : kLevels) {
        force(level);
        const Level want = capLevel(supportedLevels(), level);
        EXPECT_EQ(active(), want) << levelName(level);
        // On an AVX2 processor, forcing Avx512 makes want Avx2; with no AVX2 kernel here, chosen
        // is Sse2 and the call returns 1.
        const Level chosen = want >= Level::Avx512 ? Level::Avx512
                             : want >= Level::Sse2 ? Level::Sse2
                                                   : Level::Portable;
        EXPECT_EQ(answerFamily.chosen(), chosen) << levelName(level);
        EXPECT_EQ(answerFamily.get()(), static_cast<int>(chosen)) << levelName(level);
        for (const FamilyBase* family : all) {
            EXPECT_TRUE(family->has(Level::Portable)) << family->name();
            // At most want, not equal to it, as a family may lack a kernel for that level.
            EXPECT_LE(family->chosen(), want) << family->name();
            EXPECT_TRUE(family->has(family->chosen())) << family->name();
        }
    }
    // The forced level is shared by the whole process, so later tests would run under the last one
    // forced.
    force(before);
    EXPECT_EQ(active(), before);
}

}  // namespace
}  // namespace tallix::cpu
