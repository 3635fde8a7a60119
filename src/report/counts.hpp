// How often each code point occurs over a whole run. The aggregate report
// depends only on these counts, so the inputs themselves need not be kept:
// memory stays the same for a kilobyte and for gigabytes of text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/error.hpp"

namespace tallix::report {

class CodePointCounts {
public:
    static constexpr CodePoint kLimit = 0x110000;

    // Counts one occurrence of a code point in 0..0x10FFFF.
    void add(CodePoint c) {
        if (static_cast<std::uint32_t>(c) < 0x80) {
            ++ascii_[static_cast<std::size_t>(c)];
        } else {
            addSlow(c);
        }
    }
    void add(CodePoint c, std::uint64_t n);

    // Total of all counts.
    std::uint64_t total() const;

    // Calls f(code point, count) for every code point counted at least once,
    // in ascending code point order.
    template <class F>
    void forEach(F&& f) const {
        for (std::size_t c = 0; c < ascii_.size(); ++c) {
            if (ascii_[c] != 0) f(static_cast<CodePoint>(c), ascii_[c]);
        }
        for (std::size_t p = 0; p < pages_.size(); ++p) {
            if (!pages_[p]) continue;
            const Page& page = *pages_[p];
            for (std::size_t i = 0; i < page.size(); ++i) {
                if (page[i] != 0) f(static_cast<CodePoint>(p * kPageSize + i), page[i]);
            }
        }
    }

private:
    static constexpr std::size_t kPageSize = 256;
    using Page = std::array<std::uint64_t, kPageSize>;

    void addSlow(CodePoint c);

    std::array<std::uint64_t, 0x80> ascii_{};
    // Pages of 256 counters above ASCII, allocated on first touch. Page 0
    // holds only U+0080..U+00FF; its lower half stays zero.
    std::array<std::unique_ptr<Page>, kLimit / kPageSize> pages_;
};

}  // namespace tallix::report
