// The code points of one input in order, kept only when every character is
// to be reported. Stored in fixed-size chunks, so memory grows by four bytes
// per code point with no reallocation spikes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/code_point.hpp"

namespace tallix::scan {

class CodePointSequence {
public:
    // Chunks of 256 KiB less the allocator's 16-byte header, so each one is
    // exactly 64 pages and none is wasted on rounding.
    static constexpr std::size_t kChunk = ((std::size_t{1} << 18) - 16) / sizeof(CodePoint);

    void push(CodePoint c) {
        if (used_ == kChunk || chunks_.empty()) {
            chunks_.push_back(std::make_unique_for_overwrite<CodePoint[]>(kChunk));
            used_ = 0;
        }
        chunks_.back()[used_++] = c;
    }

    std::uint64_t size() const { return chunks_.empty() ? 0 : (chunks_.size() - 1) * kChunk + used_; }

    // Calls f(code point) for each code point in order; f answers false to stop.
    template <class F>
    bool forEach(F&& f) const {
        for (std::size_t k = 0; k < chunks_.size(); ++k) {
            std::size_t n = k + 1 == chunks_.size() ? used_ : kChunk;
            for (std::size_t i = 0; i < n; ++i) {
                if (!f(chunks_[k][i])) return false;
            }
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<CodePoint[]>> chunks_;
    std::size_t used_ = 0;
};

}  // namespace tallix::scan
