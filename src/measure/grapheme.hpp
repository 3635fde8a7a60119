// Extended grapheme clusters, found one code point at a time: the breaker
// keeps only the little state the rules look back on (the previous break
// class, the parity of a run of regional indicators, an emoji sequence in
// progress, an Indic conjunct in progress), so memory is constant.
#pragma once

#include <array>
#include <cstdint>

#include "measure/kind.hpp"

namespace tallix::measure {

class GraphemeBreaker {
public:
    // Whether a cluster boundary lies before a code point of kind k; the
    // first code point after construction or reset() always starts one.
    bool next(const Kind& k) {
        // Most code points need only the two break classes (see kBreakRows).
        bool brk;
        if (!k.extPict && k.incb != tables::kIncbConsonant && k.gcb != tables::kGcbRI) [[likely]] {
            brk = (kBreakRows[prev_] >> k.gcb) & 1u;
        } else {
            brk = breaks(k);
        }
        advance(k);
        return brk;
    }

    // The step for a code point of a plain kind (break class Other, no
    // Indic conjunct role, not pictographic): a boundary lies before it
    // unless a prepended character does. Answers false, changing nothing,
    // when one does: then the code point takes next().
    bool nextPlain() {
        if (prev_ == tables::kGcbPrepend) return false;
        *this = GraphemeBreaker();
        prev_ = tables::kGcbOther;
        return true;
    }

    // Takes up the state after an ASCII code point of kind k that followed
    // another ASCII code point (which leaves nothing else to remember).
    void afterAscii(const Kind& k) {
        *this = GraphemeBreaker();
        prev_ = k.gcb;
    }

    // The common state: no emoji sequence, Indic conjunct or run of
    // regional indicators open; then only the class before matters, and a
    // caller's loop may keep that in registers (see breaksCommon).
    bool inCommon() const { return emoji_ == kNone && !linked_ && !riOdd_; }
    std::uint8_t prevClass() const { return prev_; }

    // A class no character has, marking the common state as not in use.
    static constexpr std::uint8_t kNotCommon = 15;
    static_assert(tables::kGcbLVT < kNotCommon);

    // The class before when in common state, else kNotCommon.
    std::uint8_t commonOrNot() const { return inCommon() ? prev_ : kNotCommon; }

    // Takes up the common state after a code point of break class prev.
    void setCommon(std::uint8_t prev) {
        *this = GraphemeBreaker();
        prev_ = prev;
    }

    // In common state after class prev: whether a boundary lies before a
    // code point of class c.
    static constexpr bool breaksCommon(std::uint8_t prev, std::uint8_t c) { return (kBreakRows[prev] >> c) & 1u; }

    // Whether the common state stays common after a code point of kind k.
    static bool keepsCommon(const Kind& k) {
        return !k.extPict && k.incb != tables::kIncbLinker && k.gcb != tables::kGcbRI;
    }

    // Forgets everything seen: the next code point starts a cluster.
    void reset() { *this = GraphemeBreaker(); }

private:
    // Per break class before: bit c is set when a boundary lies before a
    // code point of class c that is not pictographic, not an Indic
    // consonant and not a regional indicator, whatever else came before.
    static const std::array<std::uint16_t, 16> kBreakRows;

    static constexpr std::array<std::uint16_t, 16> breakRows() {
        std::array<std::uint16_t, 16> rows{};
        for (std::uint8_t p = 0; p < 16; ++p) {
            for (std::uint8_t c = 0; c < 16; ++c) {
                GraphemeBreaker b;
                b.prev_ = p;
                const Kind k{c, tables::kIncbNone, 0, 0, 0, 0, false, false};
                if (b.breaks(k)) rows[p] = static_cast<std::uint16_t>(rows[p] | 1u << c);
            }
        }
        return rows;
    }

    constexpr bool breaks(const Kind& k) const {
        using namespace tables;
        const std::uint8_t p = prev_;
        const std::uint8_t c = k.gcb;
        if (p == kGcbCR && c == kGcbLF) return false;
        if (p == kGcbControl || p == kGcbCR || p == kGcbLF) return true;
        if (c == kGcbControl || c == kGcbCR || c == kGcbLF) return true;
        if (p == kGcbL && (c == kGcbL || c == kGcbV || c == kGcbLV || c == kGcbLVT)) return false;
        if ((p == kGcbLV || p == kGcbV) && (c == kGcbV || c == kGcbT)) return false;
        if ((p == kGcbLVT || p == kGcbT) && c == kGcbT) return false;
        if (c == kGcbExtend || c == kGcbZWJ || c == kGcbSpacingMark || p == kGcbPrepend) return false;
        if (linked_ && k.incb == kIncbConsonant) return false;
        if (emoji_ == kAfterZwj && k.extPict) return false;
        if (p == kGcbRI && c == kGcbRI && riOdd_) return false;
        return true;
    }

    constexpr void advance(const Kind& k) {
        using namespace tables;
        riOdd_ = k.gcb == kGcbRI && !riOdd_;
        if (k.extPict) {
            emoji_ = kInSequence;
        } else if (emoji_ != kNone && k.gcb == kGcbExtend) {
            emoji_ = emoji_ == kInSequence ? kInSequence : kNone;
        } else if (emoji_ == kInSequence && k.gcb == kGcbZWJ) {
            emoji_ = kAfterZwj;
        } else {
            emoji_ = kNone;
        }
        if (k.incb == kIncbLinker) {
            linked_ = true;
        } else if (k.incb != kIncbExtend) {
            linked_ = false;
        }
        prev_ = k.gcb;
    }

    // Pictographic followed by Extend*, then a ZWJ after that.
    enum : std::uint8_t { kNone, kInSequence, kAfterZwj };

    // Nothing read yet is taken as a control before: a boundary lies
    // before the first code point.
    std::uint8_t prev_ = tables::kGcbControl;
    std::uint8_t emoji_ = kNone;
    bool riOdd_ = false;   // the code points before end a run of an odd number of regional indicators
    bool linked_ = false;  // a linker, then only Indic extenders and linkers, lie before
};

inline constexpr std::array<std::uint16_t, 16> GraphemeBreaker::kBreakRows = GraphemeBreaker::breakRows();

}  // namespace tallix::measure
