// The nfc class: the streaming NFC check of the input, and where the last
// kKept code points were, so that the place where the text stops being NFC
// (within one segment before the current point) can be named. A finding
// at or after the start of a segment still open waits for its answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/code_point.hpp"
#include "check/cursor.hpp"
#include "check/finding.hpp"
#include "measure/normcheck.hpp"

namespace tallix::check {

class NfcWatch {
public:
    struct Found {
        CodePoint cp;
        Position pos;
        Reason reason;  // NotNfc or NfcCut
    };

    explicit NfcWatch(bool on) {
        if (on) places_.resize(kKept);
    }

    // A new input: its answer is still to come.
    void begin() { done_ = false; }
    bool done() const { return done_; }

    // The code point c at p; answers where the text stops being NFC, once.
    std::optional<Found> step(CodePoint c, const Position& p);
    // The input ends: the answer, if it is still to give.
    std::optional<Found> finish();
    // Whether a finding at p waits for the answer of the open segment.
    bool waits(const Position& p) const;

private:
    std::optional<Found> found(const measure::FormAnswer& a);

    static constexpr std::size_t kKept = 2 * measure::NormalizationCheck::kSegmentLimit + 2;
    struct Place {
        Position pos;
        CodePoint cp;
    };
    bool done_ = false;  // this input's finding is made
    measure::NormalizationCheck norm_;
    std::vector<Place> places_;
};

}  // namespace tallix::check
