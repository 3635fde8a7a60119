#include "check/kernels.hpp"

namespace tallix::check {

RunLevel selectRun(RunLevel cap) {
    // The one choice of the check's kernels. To become the program's CPU
    // dispatch (its active level, at most cap); until then the processor is
    // asked here, once.
#if TALLIX_CHECK_WIDE
    static const bool kAvx512 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0;
    }();
    if (cap >= RunLevel::Avx512 && kAvx512) return RunLevel::Avx512;
#else
    (void)cap;
#endif
    return RunLevel::Portable;
}

}  // namespace tallix::check
