#include "check/kernels.hpp"

#include <algorithm>

namespace tallix::check {
namespace {

// The plain run's vector step is one family of the CPU dispatch. Its
// portable member takes nothing: the scalar run then takes every code point.
using WideRunFn = std::size_t (*)(const CodePoint*, std::size_t, std::size_t, WordRun&);

std::size_t noWideRun(const CodePoint*, std::size_t i, std::size_t, WordRun&) { return i; }

constexpr cpu::Impl<WideRunFn> kWideRunImpls[] = {
    {cpu::Level::Portable, noWideRun},
#if TALLIX_CHECK_WIDE
    {cpu::Level::Avx2, wideRunAvx2},
    {cpu::Level::Avx512, wideRun},
#endif
};
cpu::Family<WideRunFn> wideRunFamily("check-wide-run", kWideRunImpls);

}  // namespace

RunLevel selectRun(RunLevel cap) {
    RunLevel chosen = RunLevel::Portable;
    if (wideRunFamily.chosen() == cpu::Level::Avx512) chosen = RunLevel::Avx512;
    if (wideRunFamily.chosen() == cpu::Level::Avx2) chosen = RunLevel::Avx2;
    return std::min(chosen, cap);
}

RunKernels runKernels(RunLevel level) {
    switch (level) {
#if TALLIX_CHECK_WIDE
    case RunLevel::Avx512: return {wideRun, utf8ExtraWide};
    case RunLevel::Avx2: return {wideRunAvx2, utf8ExtraAvx2};
#endif
    default: return {nullptr, utf8ExtraOf};
    }
}

}  // namespace tallix::check
