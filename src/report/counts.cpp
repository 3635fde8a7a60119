#include "report/counts.hpp"

namespace tallix::report {

void CodePointCounts::addSlow(CodePoint c) { add(c, 1); }

void CodePointCounts::add(CodePoint c, std::uint64_t n) {
    auto u = static_cast<std::uint32_t>(c);
    if (u >= static_cast<std::uint32_t>(kLimit)) return;
    if (u < 0x80) {
        ascii_[u] += n;
        return;
    }
    auto& page = pages_[u / kPageSize];
    if (!page) page = std::make_unique<Page>(Page{});
    (*page)[u % kPageSize] += n;
}

std::uint64_t CodePointCounts::total() const {
    std::uint64_t sum = 0;
    forEach([&](CodePoint, std::uint64_t n) { sum += n; });
    return sum;
}

}  // namespace tallix::report
