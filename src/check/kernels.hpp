// The kernels of the check's plain run and the one place that chooses
// among them. The scalar run (Checker::plainRunIn, run_scalar.cpp) takes
// one code point at a time and is always there; on x86-64 the AVX-512 run
// (wideRun, run_avx512.cpp) looks sixteen up at once, the AVX2 run
// (wideRunAvx2, run_avx2.cpp) eight, and each hands back to it wherever a
// window plainly changes no verdict no more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/code_point.hpp"
#include "ucd/check_table.hpp"

#include "cpu/kernels.hpp"

// The vector kernels are built wherever the program's dispatch has x86-64
// kernels, each with the attribute of its level.
#define TALLIX_CHECK_WIDE TALLIX_CPU_X86
#if TALLIX_CHECK_WIDE
#define TALLIX_WIDE_TARGET TALLIX_TARGET_AVX512
#endif

namespace tallix::check {

// The instruction sets the check has kernels for, ascending.
enum class RunLevel : std::uint8_t { Portable, Avx2, Avx512 };

// The kernel level of the plain run: what the program's one CPU dispatch
// chose for the family "check-wide-run" (cpu::active(), so TALLIX_ISA and
// cpu::force cap it too), at most `cap` (CheckConfig::vectors off caps it
// at Portable, for tests).
RunLevel selectRun(RunLevel cap);

struct WordRun;
// The kernels of a level: the vector step of the plain run (null at
// Portable: the scalar run takes every code point) and the count of UTF-8
// bytes beyond the first.
struct RunKernels {
    std::size_t (*wide)(const CodePoint* p, std::size_t i, std::size_t n, WordRun& w);
    std::uint64_t (*utf8Extra)(const CodePoint* p, std::size_t n);
};
RunKernels runKernels(RunLevel level);

// The open word of a plain run, as the run keeps it: kRunOpen and the
// table entries of its characters ORed together (of which kRunKinds count),
// its first script set (0 for any), a set it has met besides, and the i at
// which it reaches WordWatch::kMaxWord characters. Then what the vector run
// tells the run besides: `fresh` when it started a word, and `wait`, the
// code points to take one at a time before it is worth asking it again;
// `line`, the table entries of the word characters of the line taken so far
// ORed together (a word of look-alikes alone on a line that has others is
// no finding).
struct WordRun {
    std::uint32_t word;
    std::uint32_t set;
    std::uint32_t met;
    std::size_t full;
    bool fresh;
    std::size_t wait;
    std::uint32_t line;
};
inline constexpr std::uint32_t kRunOpen = 1;
inline constexpr std::uint32_t kRunKinds =
    ucd::check::flags::kAsciiWord | ucd::check::flags::kSkeleton | ucd::check::flags::kUnlike;

// Bytes beyond the first of the UTF-8 forms of p[0..n), four code points at
// a time where SSE2 is.
std::uint64_t utf8ExtraOf(const CodePoint* p, std::size_t n);

#if TALLIX_CHECK_WIDE
// What the plain run does, sixteen code points at a time (AVX-512F only):
// takes what it can from p[i], answers where it stopped.
TALLIX_WIDE_TARGET std::size_t wideRun(const CodePoint* p, std::size_t i, std::size_t n, WordRun& w);
// utf8ExtraOf, sixteen code points at a time (AVX-512F only).
TALLIX_WIDE_TARGET std::uint64_t utf8ExtraWide(const CodePoint* p, std::size_t n);
// The same, eight code points at a time (AVX2 only).
TALLIX_TARGET_AVX2 std::size_t wideRunAvx2(const CodePoint* p, std::size_t i, std::size_t n, WordRun& w);
TALLIX_TARGET_AVX2 std::uint64_t utf8ExtraAvx2(const CodePoint* p, std::size_t n);
#endif

}  // namespace tallix::check
