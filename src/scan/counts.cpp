#include "scan/counts.hpp"

#include <sys/mman.h>

#include <new>

namespace tallix::scan {

namespace {
constexpr std::size_t kBytes = static_cast<std::size_t>(CodePointCounts::kLimit) * sizeof(std::uint64_t);
}

CodePointCounts::CodePointCounts() {
    void* p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    counts_ = static_cast<std::uint64_t*>(p);
}

CodePointCounts::~CodePointCounts() { ::munmap(counts_, kBytes); }

std::uint64_t CodePointCounts::total() const {
    std::uint64_t sum = 0;
    forEach([&](CodePoint, std::uint64_t n) { sum += n; });
    return sum;
}

}  // namespace tallix::scan
