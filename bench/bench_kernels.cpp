// The hot loops on their own, from memory: the bulk kernels (UTF-8, UTF-16,
// UTF-32) at every level this machine runs, and the counting sink, on
// generated text of a few scripts, so no corpus is needed.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "cpu/cpu.hpp"
#include "parallel/tally.hpp"
#include "scan/counts.hpp"
#include "scan/utf8_bulk.hpp"
#include "scan/wide_bulk.hpp"

namespace {

using tallix::CodePoint;
namespace detail = tallix::scan::detail;
namespace cpu = tallix::cpu;

// About 1 MiB of code points: words of ASCII, Cyrillic, CJK and, with
// `emoji`, one emoji in eight words.
std::vector<CodePoint> text(bool emoji) {
    // The fixed seed gives the same text on each run, so the levels of a kernel are timed over
    // identical input.
    std::mt19937 rng(7);
    std::vector<CodePoint> out;
    // Size is tested between words, so the text ends with a whole word and its space, a few code
    // points past 524288.
    while (out.size() < (std::size_t{1} << 19)) {
        const unsigned script = rng() % 3;
        // With an offset of 0 to 25 these bases stay within one UTF-8 length each: one byte from
        // 'a', two from 0x430, three from 0x4E00.
        const CodePoint base = script == 0 ? 'a' : script == 1 ? 0x430 : 0x4E00;
        for (unsigned k = 2 + rng() % 6; k > 0; --k) out.push_back(base + static_cast<CodePoint>(rng() % 26));
        // Without `emoji` the short circuit also skips a draw from rng, so the two texts differ in
        // their words too, not just in the emoji.
        if (emoji && rng() % 8 == 0) out.push_back(0x1F600 + static_cast<CodePoint>(rng() % 64));
        out.push_back(' ');
    }
    return out;
}

// Encodes by value range without checking for surrogates; text() makes none. For example 0x430
// becomes D0 B0, 0x4E00 becomes E4 B8 80 and 0x1F600 becomes F0 9F 98 80.
std::string utf8(const std::vector<CodePoint>& cps) {
    std::string s;
    for (const CodePoint c : cps) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u < 0x80) {
            s += static_cast<char>(u);
        } else if (u < 0x800) {
            s += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
        } else if (u < 0x10000) {
            s += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (u & 0x3F))};
        } else {
            s += {static_cast<char>(0xF0 | (u >> 18)), static_cast<char>(0x80 | ((u >> 12) & 0x3F)),
                  static_cast<char>(0x80 | ((u >> 6) & 0x3F)), static_cast<char>(0x80 | (u & 0x3F))};
        }
    }
    return s;
}

std::string utf16le(const std::vector<CodePoint>& cps) {
    std::string s;
    // Low byte first; u must be below 0x10000, or its upper bits are lost in the cast.
    const auto unit = [&](std::uint32_t u) { s += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)}; };
    for (const CodePoint c : cps) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u < 0x10000) {
            unit(u);
        } else {
            // For 0x1F600 the offset is 0xF600: its upper bits 0x3D give D83D, its low ten bits
            // 0x200 give DE00.
            unit(0xD800 + ((u - 0x10000) >> 10));
            unit(0xDC00 + ((u - 0x10000) & 0x3FF));
        }
    }
    return s;
}

std::string utf32le(const std::vector<CodePoint>& cps) {
    std::string s;
    for (const CodePoint c : cps) {
        const auto u = static_cast<std::uint32_t>(c);
        // The top byte is constant because no code point exceeds 0x10FFFF.
        s += {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
              '\0'};
    }
    return s;
}

const auto* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The kernels of one level for as long as it lives; skipped when this
// machine has not got the level.
class AtLevel {
public:
    AtLevel(benchmark::State& state, cpu::Level level) : ok_(cpu::supports(level)) {
        if (!ok_) {
            state.SkipWithError("level not available here");
            return;
        }
        cpu::force(level);
        state.SetLabel(std::string(cpu::levelName(level)));
    }
    // A copy would force the old level a second time, possibly while another object still holds
    // its own.
    AtLevel(const AtLevel&) = delete;
    AtLevel& operator=(const AtLevel&) = delete;
    ~AtLevel() { cpu::force(before_); }
    bool ok() const { return ok_; }

private:
    // Initialized before the constructor body runs, so it holds the level from before force().
    cpu::Level before_ = cpu::active();
    bool ok_;
};

void utf8Kernel(benchmark::State& state, cpu::Level level, bool emoji) {
    const AtLevel forced(state, level);
    if (!forced.ok()) return;
    const std::string in = utf8(text(emoji));
    // A code point takes at least one byte, so in.size() slots cover the whole text, with one
    // block to spare.
    std::vector<CodePoint> out(in.size() + detail::kBulkBlock);
    for (auto _ : state) {
        std::size_t at = 0;
        while (in.size() - at >= detail::kBulkView) {
            // Each call writes from the start of out, so decoded text is overwritten, not
            // collected.
            const detail::Bulk b = detail::decodeBulk(bytesOf(in) + at, in.size() - at, out.data());
            at += b.bytes;
            // A call that consumes nothing would repeat forever at the same offset.
            if (b.stuck || b.bytes == 0) break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void wideKernel(benchmark::State& state, bool sixteen, cpu::Level level) {
    // Named so that it lasts until the function returns; a temporary would restore the old level
    // before the timing starts.
    const AtLevel forced(state, level);
    if (!forced.ok()) return;
    const std::vector<CodePoint> cps = text(true);
    const std::string in = sixteen ? utf16le(cps) : utf32le(cps);
    // UTF-16 needs at least two bytes per code point and UTF-32 four, so half the byte count
    // suffices for both.
    std::vector<CodePoint> out(in.size() / 2 + 1);
    const auto decode = sixteen ? detail::decodeBulk16 : detail::decodeBulk32;
    for (auto _ : state) benchmark::DoNotOptimize(decode(bytesOf(in), in.size(), false, out.data()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

// Counting ASCII through the byte histogram against one update per byte.
void tallyAscii(benchmark::State& state, bool histogram) {
    std::string in;
    std::mt19937 rng(3);
    while (in.size() < (std::size_t{1} << 20)) in += static_cast<char>(rng() % 5 == 0 ? ' ' : 'a' + rng() % 26);
    // Set up outside the timed loop, so one tally serves all passes and its construction is not
    // measured.
    tallix::scan::CodePointCounts counts;
    tallix::parallel::Tally tally(counts, nullptr, {});
    for (auto _ : state) {
        if (histogram) {
            tally.ascii(bytesOf(in), in.size());
        } else {
            for (const unsigned char b : in) tally(b);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

BENCHMARK_CAPTURE(utf8Kernel, avx2_mixed, cpu::Level::Avx2, false);
BENCHMARK_CAPTURE(utf8Kernel, sse2_mixed, cpu::Level::Sse2, false);
BENCHMARK_CAPTURE(utf8Kernel, portable_mixed, cpu::Level::Portable, false);
BENCHMARK_CAPTURE(utf8Kernel, avx2_emoji, cpu::Level::Avx2, true);
BENCHMARK_CAPTURE(utf8Kernel, sse2_emoji, cpu::Level::Sse2, true);
BENCHMARK_CAPTURE(utf8Kernel, portable_emoji, cpu::Level::Portable, true);
// The flag picks the input and its decoder together: true for UTF-16, false for UTF-32.
BENCHMARK_CAPTURE(wideKernel, utf16_sse2, true, cpu::Level::Sse2);
BENCHMARK_CAPTURE(wideKernel, utf16_portable, true, cpu::Level::Portable);
BENCHMARK_CAPTURE(wideKernel, utf32_sse2, false, cpu::Level::Sse2);
BENCHMARK_CAPTURE(wideKernel, utf32_portable, false, cpu::Level::Portable);
BENCHMARK_CAPTURE(tallyAscii, histogram, true);
BENCHMARK_CAPTURE(tallyAscii, per_byte, false);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
