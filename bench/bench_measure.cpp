// The cost of the measures per input byte: code points fed in runs to a
// Measures accumulator (ASCII also as bytes), over pure ASCII and over
// mixed text (many scripts, emoji, combining marks). The text is a corpus file named by
// TALLIX_BENCH_CORPUS (decoded as UTF-8), or else a built-in paragraph
// repeated to 8 MiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "bench_text.hpp"
#include "measure/measures.hpp"

namespace {

using tallix::CodePoint;

using tallix::bench::Text;

const Text& mixed() {
    static const Text t = tallix::bench::corpusOr(
        "The caf\u00e9 in Z\u00fcrich serves cr\u00e8me br\u00fbl\u00e9e. \u041f\u0440\u0438\u0432\u0435\u0442, "
        "\u043c\u0438\u0440! \u0393\u03b5\u03b9\u03ac \u03c3\u03bf\u03c5. \u0645\u0631\u062d\u0628\u0627 "
        "\u05e9\u05dc\u05d5\u05dd \u0928\u092e\u0938\u094d\u0924\u0947 \u4f60\u597d\u4e16\u754c\u3002"
        "\u3053\u3093\u306b\u3061\u306f \uc548\ub155\ud558\uc138\uc694 \u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35 "
        "\U0001F44D\U0001F3FD \U0001F1EF\U0001F1F5 \U0001F468\u200D\U0001F469\u200D\U0001F467 ok.\n");
    return t;
}

const Text& ascii() { return tallix::bench::asciiText(); }

void run(benchmark::State& state, const Text& text) {
    tallix::measure::Measures m;
    for (auto _ : state) {
        // In runs, as input collection hands them on.
        const std::span<const CodePoint> all(text.codePoints);
        for (std::size_t i = 0; i < all.size(); i += 2048)
            m.add(all.subspan(i, std::min<std::size_t>(2048, all.size() - i)));
        benchmark::DoNotOptimize(m.finishInput("bench", text.bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.bytes));
}

void BM_MeasureAscii(benchmark::State& state) { run(state, ascii()); }
void BM_MeasureMixed(benchmark::State& state) { run(state, mixed()); }

// ASCII handed on as bytes, in the stretches the UTF-8 decoder hands on.
void BM_MeasureAsciiBytes(benchmark::State& state) {
    const Text& text = ascii();
    std::vector<unsigned char> bytes(text.codePoints.begin(), text.codePoints.end());
    tallix::measure::Measures m;
    for (auto _ : state) {
        const std::span<const unsigned char> all(bytes);
        for (std::size_t i = 0; i < all.size(); i += 4096)
            m.addAscii(all.subspan(i, std::min<std::size_t>(4096, all.size() - i)));
        benchmark::DoNotOptimize(m.finishInput("bench", text.bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.bytes));
}

BENCHMARK(BM_MeasureAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureAsciiBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureMixed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
