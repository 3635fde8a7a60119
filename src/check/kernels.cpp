#include "check/kernels.hpp"

namespace tallix::check {
namespace {

// The plain run's vector step is one family of the CPU dispatch. Its
// portable member takes nothing: the scalar run then takes every code point.
using WideRunFn = std::size_t (*)(const CodePoint*, std::size_t, std::size_t, WordRun&);

std::size_t noWideRun(const CodePoint*, std::size_t i, std::size_t, WordRun&) { return i; }

constexpr cpu::Impl<WideRunFn> kWideRunImpls[] = {
    {cpu::Level::Portable, noWideRun},
#if TALLIX_CHECK_WIDE
    {cpu::Level::Avx512, wideRun},
#endif
};
cpu::Family<WideRunFn> wideRunFamily("check-wide-run", kWideRunImpls);

}  // namespace

RunLevel selectRun(RunLevel cap) {
    if (cap >= RunLevel::Avx512 && wideRunFamily.chosen() == cpu::Level::Avx512) return RunLevel::Avx512;
    return RunLevel::Portable;
}

}  // namespace tallix::check
