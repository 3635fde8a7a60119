/*
 * Allocates one zeroed counter per code point up front, throwing when memory is short, and sums
 * the counters on demand through forEach.
 */
#include "report/counts.hpp"

#include <new>

namespace tallix::report {

CodePointCounts::CodePointCounts()
    : counts_(static_cast<std::uint64_t*>(std::calloc(static_cast<std::size_t>(kLimit), sizeof(std::uint64_t)))) {
    if (!counts_) throw std::bad_alloc();
}

std::uint64_t CodePointCounts::total() const {
    std::uint64_t sum = 0;
    forEach([&](CodePoint, std::uint64_t n) { sum += n; });
    return sum;
}

}  // namespace tallix::report
