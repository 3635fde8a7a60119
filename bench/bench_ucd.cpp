// The cost of the Unicode property lookups: everything one detail record
// asks about one code point, and the histogram updates of the aggregate
// report, over a spread of code points from every part of the code space.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ucd/age.hpp"
#include "ucd/bidi.hpp"
#include "ucd/binprop.hpp"
#include "ucd/block.hpp"
#include "ucd/category.hpp"
#include "ucd/eaw.hpp"
#include "ucd/emoji.hpp"
#include "ucd/name.hpp"
#include "ucd/norm.hpp"
#include "ucd/numeric.hpp"
#include "ucd/script.hpp"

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
        if (ucd::age::Age(c).found && n++ % 61 == 0) {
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
            benchmark::DoNotOptimize(ucd::name::Name(c, scratch));
            benchmark::DoNotOptimize(ucd::age::Age(c));
            benchmark::DoNotOptimize(ucd::category::Category(c));
            benchmark::DoNotOptimize(ucd::category::IsPrintable(c));
            benchmark::DoNotOptimize(ucd::block::Block(c));
            benchmark::DoNotOptimize(ucd::script::Script(c));
            benchmark::DoNotOptimize(ucd::eaw::Width(c));
            benchmark::DoNotOptimize(ucd::bidi::Class(c));
            benchmark::DoNotOptimize(ucd::numeric::Type(c));
            benchmark::DoNotOptimize(ucd::emoji::ReportProps(c));
            benchmark::DoNotOptimize(ucd::binprop::Props(c));
            benchmark::DoNotOptimize(ucd::norm::All(c));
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
        ucd::age::Max max;
        ucd::age::Hist ages;
        ucd::category::Hist categories;
        ucd::block::Hist blocks;
        ucd::script::Hist scripts;
        ucd::eaw::Hist widths;
        ucd::bidi::Hist classes;
        ucd::numeric::Hist types;
        ucd::emoji::Hist emoji;
        ucd::binprop::Hist props;
        ucd::norm::Summary summary;
        for (const CodePoint c : points) {
            max.Observe(c, 3);
            ages.Observe(c, 3);
            categories.Observe(c, 3);
            blocks.Observe(c, 3);
            scripts.Observe(c, 3);
            widths.Observe(c, 3);
            classes.Observe(c, 3);
            types.Observe(c, 3);
            emoji.Observe(c, 3);
            props.Observe(c, 3);
            summary.Observe(c, 3);
        }
        benchmark::DoNotOptimize(max.Version());
        benchmark::DoNotOptimize(props.Map());
        benchmark::DoNotOptimize(blocks.Map());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
    state.counters["ns_per_code_point"] = benchmark::Counter(
        static_cast<double>(state.iterations() * static_cast<std::int64_t>(points.size())),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_AggregateObserve)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
