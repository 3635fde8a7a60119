// The sink that collection decodes into: every code point counted in the
// input's counts, kept in order when every character is to be reported, and
// the rare ones below U+000E (line ends, NULs) told to a note with their
// index in the input. ASCII stretches are counted through a small byte
// histogram first, which is cheaper than one update per byte of the large
// table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "base/code_point.hpp"
#include "scan/counts.hpp"
#include "scan/sequence.hpp"

namespace tallix::parallel {

// Told of each code point below U+000E and its index among the input's code
// points (from the start of what one tally decodes).
using Note = std::function<void(CodePoint c, std::uint64_t index)>;

// Code points below this are told to the note.
inline constexpr CodePoint kNoted = 0x0E;

class Tally {
public:
    // `sequence` is null unless the code points are to be kept; `note` may
    // be empty.
    Tally(scan::CodePointCounts& counts, scan::CodePointSequence* sequence, Note note)
        : counts_(counts), sequence_(sequence), note_(std::move(note)) {}
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;
    ~Tally() { flush(); }

    void operator()(CodePoint c) {
        counts_.add(c);
        if (sequence_ != nullptr) sequence_->push(c);
        if (c < kNoted) [[unlikely]] {
            if (note_) note_(c, decoded_);
        }
        ++decoded_;
    }

    // Takes n code points, each as if on its own. The counting loop makes
    // no calls, so that it runs in registers: the positions of code points
    // for the note are gathered on the way and told afterwards.
    void batch(const CodePoint* cps, std::size_t n) {
        if (sequence_ != nullptr) {
            for (std::size_t k = 0; k < n; ++k) sequence_->push(cps[k]);
        }
        constexpr std::size_t kStep = 512;
        std::array<std::uint16_t, kStep> noted;
        for (std::size_t at = 0; at < n; at += kStep) {
            const std::size_t end = std::min(n, at + kStep);
            const std::size_t m = counts_.addEach(cps + at, end - at, kNoted, noted.data());
            if (note_) {
                for (std::size_t j = 0; j < m; ++j) note_(cps[at + noted[j]], decoded_ + at + noted[j]);
            }
        }
        decoded_ += n;
    }

    // Counts n ASCII bytes, each as its own code point.
    void ascii(const unsigned char* p, std::size_t n) {
        if (sequence_ != nullptr) {
            for (std::size_t i = 0; i < n; ++i) sequence_->push(p[i]);
        }
        // Four tables, so that a run of one byte value does not wait on one
        // counter; eight bytes read at once, and looked through for bytes
        // below kNoted only where the word holds one.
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
            constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
            if ((w - kOnes * kNoted) & ~w & kHigh) [[unlikely]]
                noteBelow(p + i, 8, decoded_ + i);
        }
        for (std::size_t j = i; j < n; ++j) ++bytes_[0][p[j] & 0x7F];
        noteBelow(p + i, n - i, decoded_ + i);
        decoded_ += n;
        pending_ += n;
        if (pending_ >= kFlushAt) flush();
    }

    // Code points handed on so far.
    std::uint64_t decoded() const { return decoded_; }

    // Keeps the code points from now on in `sequence` (none when null).
    void keepIn(scan::CodePointSequence* sequence) { sequence_ = sequence; }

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

    void noteBelow(const unsigned char* p, std::size_t n, std::uint64_t index) {
        if (!note_) return;
        for (std::size_t k = 0; k < n; ++k) {
            if (p[k] < kNoted) note_(p[k], index + k);
        }
    }

    scan::CodePointCounts& counts_;
    scan::CodePointSequence* sequence_;
    Note note_;
    std::uint64_t decoded_ = 0;
    std::uint64_t pending_ = 0;
    std::array<std::array<std::uint32_t, 128>, 4> bytes_{};
};

}  // namespace tallix::parallel
