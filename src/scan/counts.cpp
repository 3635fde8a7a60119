/*
 * Keeps a 64-bit counter per code point in lazily backed memory, with a flag per block of 512
 * counters that lets merging, clearing and summing skip blocks never written.
 */
#include "scan/counts.hpp"

#include <sys/mman.h>

#include <cstring>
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

void CodePointCounts::addAll(const CodePointCounts& other) {
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
        if (!other.used_[b]) continue;
        // forEach and clear look only at flagged blocks, so counts merged in without the flag
        // would be missed by both.
        used_[b] = true;
        for (std::uint32_t c = b * kBlock; c < (b + 1) * kBlock; ++c) counts_[c] += other.counts_[c];
    }
}

void CodePointCounts::clear() {
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
        if (!used_[b]) continue;
        std::memset(counts_ + b * kBlock, 0, kBlock * sizeof(std::uint64_t));
        // Dropped only with the counters zeroed: a later count flags the block again and exposes
        // whatever it holds.
        used_[b] = false;
    }
}

std::uint64_t CodePointCounts::total() const {
    std::uint64_t sum = 0;
    forEach([&](CodePoint, std::uint64_t n) { sum += n; });
    return sum;
}

}  // namespace tallix::scan
