// The batch form of counting against one add per code point: the same
// counts, the same code points left out, and the positions below the mark
// in order.
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "scan/counts.hpp"

namespace tallix::scan {
namespace {

std::map<CodePoint, std::uint64_t> contents(const CodePointCounts& counts) {
    std::map<CodePoint, std::uint64_t> out;
    counts.forEach([&](CodePoint c, std::uint64_t n) { out[c] = n; });
    return out;
}

TEST(CodePointCounts, AddEachCountsAsAddAndMarksInOrder) {
    std::mt19937 rng(7);
    std::vector<CodePoint> cps = {0x0A, 0x41, 0x10FFFF, 0x110000, -1, 0x0D, 0x1F600, 0x0A, 0x00};
    const CodePoint pool[] = {0x00, 0x0A, 0x20, 0x65, 0x3B1, 0x4E00, 0x9FFF, 0x1F600, 0x10FFFF};
    for (int k = 0; k < 3000; ++k) {
        cps.push_back(pool[rng() % std::size(pool)]);
    }

    CodePointCounts one;
    std::vector<std::uint16_t> want;
    for (std::size_t k = 0; k < cps.size(); ++k) {
        one.add(cps[k]);
        if (cps[k] < 0x0E) want.push_back(static_cast<std::uint16_t>(k));
    }

    CodePointCounts batch;
    std::vector<std::uint16_t> marked(cps.size());
    const std::size_t m = batch.addEach(cps.data(), cps.size(), 0x0E, marked.data());
    marked.resize(m);

    EXPECT_EQ(marked, want);
    EXPECT_EQ(contents(batch), contents(one));
    EXPECT_EQ(batch.total(), cps.size() - 2);  // 0x110000 and -1 are not code points

    // Cleared counts take a new batch as fresh ones do.
    batch.clear();
    EXPECT_TRUE(contents(batch).empty());
    EXPECT_EQ(batch.addEach(cps.data(), 1, 0x0E, marked.data()), 1u);
    EXPECT_EQ(contents(batch), (std::map<CodePoint, std::uint64_t>{{0x0A, 1}}));
}

}  // namespace
}  // namespace tallix::scan
