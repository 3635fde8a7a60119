// How often each code point occurs over a whole run. The aggregate report
// depends only on these counts, so the inputs themselves need not be kept:
// memory stays the same for a kilobyte and for gigabytes of text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/code_point.hpp"

namespace tallix::scan {

class CodePointCounts {
public:
    static constexpr CodePoint kLimit = 0x110000;

    CodePointCounts();
    ~CodePointCounts();
    CodePointCounts(const CodePointCounts&) = delete;
    CodePointCounts& operator=(const CodePointCounts&) = delete;

    // Counts one occurrence of a code point in 0..0x10FFFF; anything else is
    // ignored.
    void add(CodePoint c) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u < static_cast<std::uint32_t>(kLimit)) {
            ++counts_[u];
            markUsed(used_.data(), u);
        }
    }
    // Counts every code point of cps[0..n), n at most 65536, each as add(c)
    // would, and writes the positions in cps of those below `mark` to
    // `marked` (room for n); returns how many there are. The loop keeps the
    // tables' addresses in registers; its branches almost never go the rare
    // way: a page's flag is read, and written only the first time.
    std::size_t addEach(const CodePoint* cps, std::size_t n, CodePoint mark, std::uint16_t* marked) {
        std::uint64_t* const counts = counts_;
        bool* const used = used_.data();
        std::size_t m = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const CodePoint c = cps[k];
            const auto u = static_cast<std::uint32_t>(c);
            if (u < static_cast<std::uint32_t>(kLimit)) [[likely]] {
                ++counts[u];
                markUsed(used, u);
            }
            marked[m] = static_cast<std::uint16_t>(k);
            m += c < mark ? 1 : 0;
        }
        return m;
    }
    void add(CodePoint c, std::uint64_t n) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u < static_cast<std::uint32_t>(kLimit)) {
            counts_[u] += n;
            markUsed(used_.data(), u);
        }
    }

    // Adds every count of `other` to these.
    void addAll(const CodePointCounts& other);
    // Sets every count back to zero.
    void clear();

    // Total of all counts.
    std::uint64_t total() const;

    // Calls f(code point, count) for every code point counted at least once,
    // in ascending code point order.
    template <class F>
    void forEach(F&& f) const {
        for (std::uint32_t b = 0; b < kBlocks; ++b) {
            if (!used_[b]) continue;
            for (std::uint32_t c = b * kBlock; c < (b + 1) * kBlock; ++c) {
                if (counts_[c] != 0) f(static_cast<CodePoint>(c), counts_[c]);
            }
        }
    }

private:
    // Counters of one page of memory.
    static constexpr std::uint32_t kBlock = 512;
    static constexpr std::uint32_t kBlocks = static_cast<std::uint32_t>(kLimit) / kBlock;

    // Flags the page of u as written. Nearly always it already is: a load
    // and a branch that is predicted cost less than a store on every count.
    static void markUsed(bool* used, std::uint32_t u) {
        if (!used[u / kBlock]) [[unlikely]]
            used[u / kBlock] = true;
    }

    // One counter per code point in an anonymous mapping zeroed by the
    // system: its 8.5 MiB become real memory only on pages where a count is
    // written, so a text in a few scripts costs a few pages, and counting is
    // one increment.
    std::uint64_t* counts_;
    // Which pages were written; the others are never read, so they never
    // become real memory either.
    std::array<bool, kBlocks> used_{};
};

}  // namespace tallix::scan
