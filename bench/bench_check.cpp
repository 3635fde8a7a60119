// The cost of the character check per input byte: decoded code points fed
// to a Checker in runs, as the decoder hands them on, over pure ASCII and
// over mixed text (many scripts, emoji, a few findings per line), under the
// default classes (with and without the processor's vector instructions)
// and under all of them. The mixed text is a corpus file
// named by TALLIX_BENCH_CORPUS (UTF-8), or else a built-in paragraph
// repeated to 8 MiB.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_text.hpp"
#include "check/checker.hpp"

namespace {

using tallix::CodePoint;
namespace check = tallix::check;

using tallix::bench::Text;

const Text& mixed() {
    static const Text t = tallix::bench::corpusOr(
        "The caf\u00e9 in Z\u00fcrich serves cr\u00e8me br\u00fbl\u00e9e. \u041f\u0440\u0438\u0432\u0435\u0442, "
        "\u043c\u0438\u0440! \u0393\u03b5\u03b9\u03ac \u03c3\u03bf\u03c5. \u0645\u0631\u062d\u0628\u0627 "
        "\u05e9\u05dc\u05d5\u05dd \u0928\u092e\u0938\u094d\u0924\u0947 \u4f60\u597d\u4e16\u754c\u3002"
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 p\u0430ypal\u00a0x \u202Eok\n");
    return t;
}

const Text& ascii() { return tallix::bench::asciiText(); }

struct Count : check::FindingSink {
    std::size_t n = 0;
    void finding(const check::Finding&) override { ++n; }
};

void run(benchmark::State& state, const Text& text, check::ClassSet classes, bool vectors = true) {
    Count sink;
    check::Checker checker({classes, {}, false, vectors}, sink);
    for (auto _ : state) {
        checker.begin(1u, 0);
        for (std::size_t i = 0; i < text.codePoints.size(); i += 4096) {
            checker.feedBlock(text.codePoints.data() + i, std::min<std::size_t>(4096, text.codePoints.size() - i));
        }
        checker.end();
    }
    benchmark::DoNotOptimize(sink.n);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.bytes));
}

void BM_CheckAscii(benchmark::State& state) { run(state, ascii(), check::kDefaultClasses); }
void BM_CheckMixed(benchmark::State& state) { run(state, mixed(), check::kDefaultClasses); }
void BM_CheckMixedScalar(benchmark::State& state) { run(state, mixed(), check::kDefaultClasses, false); }
void BM_CheckMixedAll(benchmark::State& state) { run(state, mixed(), check::kAllClasses); }

BENCHMARK(BM_CheckAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckMixedScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckMixedAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
