// The sink that collection decodes into: every code point counted in the
// run's counts (and kept in order when every character is to be reported).
// ASCII stretches are counted through a small byte histogram first, which is
// cheaper than one counter update per byte in the large table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/error.hpp"
#include "report/counts.hpp"
#include "report/sequence.hpp"

namespace tallix::parallel {

class Tally {
public:
    // `sequence` is null unless the code points are to be kept.
    Tally(report::CodePointCounts& counts, report::CodePointSequence* sequence)
        : counts_(counts), sequence_(sequence) {}
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;
    ~Tally() { flush(); }

    void operator()(CodePoint c) {
        counts_.add(c);
        if (sequence_ != nullptr) sequence_->push(c);
        ++decoded_;
    }

    // Counts n ASCII bytes, each as its own code point.
    void ascii(const unsigned char* p, std::size_t n) {
        decoded_ += n;
        if (sequence_ != nullptr) {
            for (std::size_t i = 0; i < n; ++i) sequence_->push(p[i]);
        }
        // Four tables, so that a run of one byte value does not wait on one
        // counter; eight bytes read at once.
        std::size_t i = 0;
        for (; n - i >= 8; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            ++bytes_[0][w & 0x7F];
            ++bytes_[1][(w >> 8) & 0x7F];
            ++bytes_[2][(w >> 16) & 0x7F];
            ++bytes_[3][(w >> 24) & 0x7F];
            ++bytes_[0][(w >> 32) & 0x7F];
            ++bytes_[1][(w >> 40) & 0x7F];
            ++bytes_[2][(w >> 48) & 0x7F];
            ++bytes_[3][(w >> 56) & 0x7F];
        }
        for (; i < n; ++i) ++bytes_[0][p[i] & 0x7F];
        pending_ += n;
        if (pending_ >= kFlushAt) flush();
    }

    // Keeps the code points from now on in `sequence` (none when null).
    void keepIn(report::CodePointSequence* sequence) { sequence_ = sequence; }

    // Code points handed on so far.
    std::uint64_t decoded() const { return decoded_; }

    // Adds the byte histogram to the counts; done at the latest on
    // destruction.
    void flush() {
        if (pending_ == 0) return;
        for (std::uint32_t b = 0; b < 128; ++b) {
            const std::uint64_t n = std::uint64_t{bytes_[0][b]} + bytes_[1][b] + bytes_[2][b] + bytes_[3][b];
            if (n != 0) counts_.add(static_cast<CodePoint>(b), n);
        }
        bytes_ = {};
        pending_ = 0;
    }

private:
    // No 32-bit counter can wrap before this many bytes are pending.
    static constexpr std::uint64_t kFlushAt = std::uint64_t{1} << 31;

    report::CodePointCounts& counts_;
    report::CodePointSequence* sequence_;
    std::uint64_t decoded_ = 0;
    std::uint64_t pending_ = 0;
    std::array<std::array<std::uint32_t, 128>, 4> bytes_{};
};

}  // namespace tallix::parallel
