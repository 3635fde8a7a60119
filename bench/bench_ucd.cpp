// The cost of the Unicode property lookups: everything one detail record
// asks about one code point, and the histogram updates of the aggregate
// report, over a spread of code points from every part of the code space.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ucd/age.hpp"
#include "ucd/norm.hpp"
#include "ucd/registry.hpp"

namespace {

using tallix::CodePoint;
namespace ucd = tallix::ucd;

// Every 61st assigned code point (about 5100 of them: letters of many
// scripts, CJK, Hangul, symbols, emoji, private use), then a few hundred
// reserved ones and the first 128.
std::vector<CodePoint> spread() {
    std::vector<CodePoint> out;
    int n = 0;
    for (CodePoint c = 0; c <= 0x10FFFF; ++c) {
        if (ucd::age::lookup(c).found && n++ % 61 == 0) {
            out.push_back(c);
        }
    }
    for (CodePoint c = 0x378; c <= 0x10FFFF; c += 3001) {
        out.push_back(c);
    }
    for (CodePoint c = 0; c < 0x80; ++c) {
        out.push_back(c);
    }
    return out;
}

void BM_DetailRecord(benchmark::State& state) {
    const std::vector<CodePoint> points = spread();
    std::string scratch;
    for (auto _ : state) {
        for (const CodePoint c : points) {
            benchmark::DoNotOptimize(ucd::isPrintable(c));
            for (const ucd::Property& p : ucd::properties()) {
                if (!p.perCharacter()) continue;
                if (p.kind == ucd::PropertyKind::Set) {
                    benchmark::DoNotOptimize(ucd::setOf(p, c));
                } else {
                    benchmark::DoNotOptimize(ucd::valueOf(p, c, scratch));
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
    state.counters["ns_per_code_point"] = benchmark::Counter(
        static_cast<double>(state.iterations() * static_cast<std::int64_t>(points.size())),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_DetailRecord)->Unit(benchmark::kMicrosecond);

// The aggregate report's work per distinct code point: every histogram,
// the age tracker and the normalization summary, each with a weight.
void BM_AggregateObserve(benchmark::State& state) {
    const std::vector<CodePoint> points = spread();
    for (auto _ : state) {
        ucd::age::Tracker max;
        std::vector<ucd::PropertyHistogram> histograms;
        for (const ucd::Property& p : ucd::properties()) {
            if (p.counted()) histograms.emplace_back(p);
        }
        ucd::norm::Summary summary;
        for (const CodePoint c : points) {
            max.observe(c, 3);
            for (ucd::PropertyHistogram& h : histograms) h.observe(c, 3);
            summary.observe(c, 3);
        }
        benchmark::DoNotOptimize(max.version());
        for (const ucd::PropertyHistogram& h : histograms) benchmark::DoNotOptimize(h.map());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
    state.counters["ns_per_code_point"] = benchmark::Counter(
        static_cast<double>(state.iterations() * static_cast<std::int64_t>(points.size())),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_AggregateObserve)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
