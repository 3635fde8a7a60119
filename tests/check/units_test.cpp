// The checker's units on their own: bidi nesting, the choice of the plain
// run's kernel, and begin by code unit width against begin by label.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/bidi.hpp"
#include "check/checker.hpp"
#include "check/kernels.hpp"
#include "cpu/cpu.hpp"

namespace tallix::check {
namespace {

TEST(Bidi, ClosesOnItsLineOrStaysOpen) {
    // Each control gets its index + 1 as its finding's number.
    constexpr CodePoint kLre = 0x202A;
    constexpr CodePoint kRlo = 0x202E;
    constexpr CodePoint kPdf = 0x202C;
    constexpr CodePoint kRli = 0x2067;
    constexpr CodePoint kPdi = 0x2069;
    struct Case {
        std::vector<CodePoint> controls;
        std::vector<std::uint64_t> closed;
        std::vector<std::uint64_t> open;
    };
    const Case cases[] = {
        {{kLre, kPdf}, {1}, {}},
        {{kRlo, kRlo, kPdf}, {2}, {1}},
        {{kRli, kPdf}, {}, {1}},                    // PDF closes no isolate
        {{kRli, kLre, kRlo, kPdi}, {1, 2, 3}, {}},  // PDI closes what is inside
        {{kLre, kPdi}, {}, {1}},                    // nor PDI an embedding alone
        {{kPdf, kPdi}, {}, {}},
    };
    for (const Case& c : cases) {
        BidiNesting bidi;
        std::vector<std::uint64_t> closed;
        std::vector<std::uint64_t> open;
        for (std::size_t i = 0; i < c.controls.size(); ++i) {
            bidi.step(c.controls[i], i + 1, [&](std::uint64_t seq) { closed.push_back(seq); });
        }
        bidi.lineEnd([&](std::uint64_t seq) { open.push_back(seq); });
        std::sort(closed.begin(), closed.end());
        EXPECT_EQ(closed, c.closed) << c.controls.size();
        EXPECT_EQ(open, c.open) << c.controls.size();
        EXPECT_TRUE(bidi.empty());
    }
    // Openers past the deepest nesting followed are not.
    BidiNesting deep;
    for (std::uint64_t i = 1; i <= BidiNesting::kMaxDepth + 3; ++i) deep.step(kLre, i, [](std::uint64_t) {});
    EXPECT_FALSE(deep.room());
    std::uint64_t open = 0;
    deep.lineEnd([&](std::uint64_t) { ++open; });
    EXPECT_EQ(open, BidiNesting::kMaxDepth);
}

TEST(Kernels, NeverAboveTheCap) {
    EXPECT_EQ(selectRun(RunLevel::Portable), RunLevel::Portable);
    const RunLevel best = selectRun(RunLevel::Avx512);
    const RunLevel expected = cpu::supports(cpu::Level::Avx512) ? RunLevel::Avx512
                              : cpu::supports(cpu::Level::Avx2) ? RunLevel::Avx2
                                                                : RunLevel::Portable;
    EXPECT_EQ(best, expected);
    if (best != RunLevel::Portable) {
        EXPECT_EQ(selectRun(RunLevel::Avx2), RunLevel::Avx2);
    }
    // The one dispatch caps it as it caps every kernel.
    const cpu::Level was = cpu::active();
    cpu::force(cpu::Level::Sse2);
    EXPECT_EQ(selectRun(RunLevel::Avx512), RunLevel::Portable);
    cpu::force(cpu::Level::Avx2);
    EXPECT_EQ(selectRun(RunLevel::Avx512), cpu::supports(cpu::Level::Avx2) ? RunLevel::Avx2 : RunLevel::Portable);
    cpu::force(was);
}

struct Collect : FindingSink {
    std::vector<Finding> found;
    void finding(const Finding& f) override { found.push_back(f); }
};

TEST(Begin, UnitWidthAsTheLabelSays) {
    // Bidi controls after characters of one to four UTF-8 bytes, on two
    // lines: their byte offsets tell the unit width.
    const std::u32string text = U"a\u00E9\u202E\u4E2D\U0001F600\u202C\nb\U0001F600\u202A";
    const std::pair<std::string_view, unsigned> labels[] = {
        {"UTF-8", 1}, {"UTF-16LE", 2}, {"UTF-16BE", 2}, {"UTF-32LE", 4}, {"UTF-32BE", 4}};
    for (const auto& [label, unit] : labels) {
        Collect byLabel;
        Collect byWidth;
        Checker a({}, byLabel);
        Checker b({}, byWidth);
        a.begin(label, 3);
        b.begin(unit, 3);
        for (char32_t ch : text) {
            a.feed(static_cast<CodePoint>(ch));
            b.feed(static_cast<CodePoint>(ch));
        }
        EXPECT_EQ(a.where().byte, b.where().byte) << label;
        a.end();
        b.end();
        ASSERT_EQ(byLabel.found.size(), 3u) << label;
        ASSERT_EQ(byWidth.found.size(), 3u) << label;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(byLabel.found[i].pos.byte, byWidth.found[i].pos.byte) << label;
            EXPECT_EQ(byLabel.found[i].pos.column, byWidth.found[i].pos.column) << label;
        }
    }
}

}  // namespace
}  // namespace tallix::check
