// Word boundaries by the default rules, one code point at a time. Three
// rules decide a boundary only on the character after the next one
// ("a.b", "3.4", a Hebrew letter and a double quote), and characters that
// extend the one before (Extend, Format, ZWJ) may come between, so such a
// boundary stays pending until the deciding character arrives; what is
// held is a few flags, never the text, so memory is constant.
//
// The breaker reports segments: each end with whether the segment holds a
// letter or number (a word). Offsets count the code points fed since the
// last reset.
#pragma once

#include <array>
#include <cstdint>

#include "measure/kind.hpp"

namespace tallix::measure {

class WordBreaker {
public:
    // Feeds one code point of kind k. `end(offset, wordy)` is called for
    // every segment that ends before it, and is now known to.
    template <class End>
    constexpr void next(const Kind& k, End&& end) {
        using namespace tables;
        const std::uint8_t c = k.wb;
        // Most steps need only the class before and this one (see kPairs).
        if (!start_ && !pending_ && raw_ == prev_) [[likely]] {
            const Decision d = kPairs[prev_ * kClasses + c];
            if (d != Wait) {
                if (d == Break) {
                    end(offset_, wordy_);
                    wordy_ = false;
                }
                ++offset_;
                wordy_ |= k.wordy;
                before_ = prev_;
                prev_ = raw_ = c;
                riOdd_ = false;
                return;
            }
        }
        const std::uint64_t at = offset_++;
        const bool ignorable = c == kWbExtend || c == kWbFormat || c == kWbZWJ;
        if (start_) {
            start_ = false;
            open(k, c);
            return;
        }
        if (ignorable && prev_ != kWbCR && prev_ != kWbLF && prev_ != kWbNewline) {
            // Joins the character before it, whose class it takes on.
            (pending_ ? tailWordy_ : wordy_) |= k.wordy;
            raw_ = c;
            return;
        }
        if (pending_) resolve(c, end);
        const Decision d = decide(c, k.extPict);
        if (d == Break) {
            end(at, wordy_);
            wordy_ = false;
        } else if (d == Wait) {
            pending_ = true;
            pendingAt_ = at;
            tailWordy_ = k.wordy;
            shift(c);
            return;
        }
        wordy_ |= k.wordy;
        shift(c);
    }

    // The common state: a class seen, nothing pending, nothing ignored after
    // the last class, no run of regional indicators open. Most steps start
    // and end in it and read only what it holds (see stepCommon), so that a
    // caller's loop may keep that in registers and hand it back after.
    struct Common {
        std::uint8_t prev = tables::kWbOther;
        std::uint8_t before = tables::kWbOther;
        bool wordy = false;
    };
    bool inCommon() const { return !start_ && !pending_ && raw_ == prev_ && !riOdd_; }
    Common common() const { return {prev_, before_, wordy_}; }

    // A class that marks a Common as not in use: stepCommon never takes a
    // step from it.
    static constexpr std::uint8_t kNotCommon = 19;

    // The common state, or one marked kNotCommon when the breaker is not in it.
    Common commonOrNot() const { return inCommon() ? common() : Common{kNotCommon, kNotCommon, false}; }

    // Takes up common state s, `steps` code points after the last step.
    void setCommon(Common s, std::uint64_t steps) {
        prev_ = raw_ = s.prev;
        before_ = s.before;
        wordy_ = s.wordy;
        riOdd_ = false;
        pending_ = false;
        start_ = false;
        offset_ += steps;
    }

    // One step from common state s by a code point of kind k, when the two
    // classes settle it: adds the words it ends to `ended` and answers true
    // (s stays common). Else answers false, changing nothing: the step
    // needs next(). Makes no branch on whether a boundary lies before it,
    // which in mixed text is hard to foresee.
    static bool stepCommon(Common& s, const Kind& k, std::uint64_t& ended) {
        const Decision d = kPairs[s.prev * kClasses + k.wb];
        if (d == Wait) return false;
        const bool brk = d == Break;
        ended += static_cast<std::uint64_t>(brk & s.wordy);
        s.wordy = (s.wordy & !brk) | k.wordy;
        s.before = s.prev;
        s.prev = k.wb;
        return true;
    }

    // The common step inside a run of letters: a letter right after a
    // letter fed through next() (which leaves nothing pending) joins the
    // segment, which already holds a letter. Nothing is read, so callers
    // that know the letter before may skip the full step cheaply.
    constexpr void letterAfterLetter() {
        before_ = tables::kWbALetter;
        riOdd_ = false;
        ++offset_;
    }

    // A letter (of kind k) right after a letter, with no ignorable
    // character between: it joins the segment.
    bool joinsLetter(const Kind& k) {
        if (k.wb != tables::kWbALetter || prev_ != tables::kWbALetter || raw_ != tables::kWbALetter || start_) {
            return false;
        }
        wordy_ |= k.wordy;
        before_ = tables::kWbALetter;
        riOdd_ = false;
        ++offset_;
        return true;
    }

    // A space right after a letter fed through next() or letterAfterLetter():
    // the word ends before it.
    template <class End>
    constexpr void spaceAfterLetter(End&& end) {
        end(offset_++, wordy_);
        wordy_ = false;
        before_ = tables::kWbALetter;
        prev_ = raw_ = tables::kWbWSegSpace;
        riOdd_ = false;
    }

    // A letter right after a space fed through next() or spaceAfterLetter():
    // a segment starts with it (the space's ended holding no letter).
    constexpr void letterAfterSpace() {
        ++offset_;
        wordy_ = true;
        before_ = tables::kWbWSegSpace;
        prev_ = raw_ = tables::kWbALetter;
        riOdd_ = false;
    }

    // Inside a run of ASCII, once one ASCII code point has gone through
    // next(), all the breaker remembers fits in a small number: the class
    // of the last character, whether the one before was a letter or a
    // digit (all the rules look for), whether the open segment holds a
    // word, and a boundary pending on a letter or a digit. Runs are stepped
    // through a table of these states (see AsciiWords).
    static constexpr int kAsciiStates = 19 * 3 * 2 * 3 * 2;

    // The state number; valid right after an ASCII code point.
    constexpr std::uint16_t asciiState() const {
        using namespace tables;
        const int b = before_ == kWbNumeric ? 2 : ahLetter(before_) ? 1 : 0;
        const int p = !pending_ ? 0 : want_ == kWbNumeric ? 2 : 1;
        return static_cast<std::uint16_t>((((prev_ * 3 + b) * 2 + wordy_) * 3 + p) * 2 + tailWordy_);
    }

    // Takes up state s after `steps` more ASCII code points.
    constexpr void setAsciiState(std::uint16_t s, std::uint64_t steps) {
        using namespace tables;
        tailWordy_ = s % 2;
        s /= 2;
        const int p = s % 3;
        s /= 3;
        wordy_ = s % 2;
        s /= 2;
        const int b = s % 3;
        s /= 3;
        prev_ = raw_ = static_cast<std::uint8_t>(s);
        before_ = b == 2 ? kWbNumeric : b == 1 ? kWbALetter : kWbOther;
        pending_ = p != 0;
        want_ = p == 2 ? kWbNumeric : kWbALetter;
        riOdd_ = false;
        start_ = false;
        offset_ += steps;
        pendingAt_ = offset_ - 1;
    }

    // Ends the text: the last segment ends here. Then as after reset().
    template <class End>
    void finish(End&& end) {
        if (!start_) {
            if (pending_) {
                end(pendingAt_, wordy_);
                wordy_ = tailWordy_;
            }
            end(offset_, wordy_);
        }
        *this = WordBreaker();
    }

private:
    enum Decision : std::uint8_t { Break, Join, Wait };

    static constexpr int kClasses = 19;

    // By class before (with nothing ignored after it and nothing pending)
    // and class now: the boundary when those two settle it whatever else
    // came before, else Wait, which sends the step the whole way. Extend,
    // Format and ZWJ, and regional indicators, always go the whole way.
    // A last row, for kNotCommon, waits on every class.
    static const std::array<Decision, (kClasses + 1) * kClasses> kPairs;

    static constexpr std::array<Decision, (kClasses + 1) * kClasses> pairs() {
        using namespace tables;
        std::array<Decision, (kClasses + 1) * kClasses> out{};
        for (std::uint8_t c = 0; c < kClasses; ++c) out[kNotCommon * kClasses + c] = Wait;
        for (std::uint8_t p = 0; p < kClasses; ++p) {
            for (std::uint8_t c = 0; c < kClasses; ++c) {
                Decision d = Wait;
                const bool plain = c != kWbExtend && c != kWbFormat && c != kWbZWJ && c != kWbRI && p != kWbRI;
                for (std::uint8_t before = 0; plain && before < kClasses; ++before) {
                    for (const bool extPict : {false, true}) {
                        WordBreaker b;
                        b.start_ = false;
                        b.prev_ = b.raw_ = p;
                        b.before_ = before;
                        const Decision e = b.decide(c, extPict);
                        if (before == 0 && !extPict) d = e;
                        if (e != d) d = Wait;
                    }
                }
                out[p * kClasses + c] = d;
            }
        }
        return out;
    }

    static constexpr bool ahLetter(std::uint8_t c) { return c == tables::kWbALetter || c == tables::kWbHebrewLetter; }
    static constexpr bool midNumLetQ(std::uint8_t c) {
        return c == tables::kWbMidNumLet || c == tables::kWbSingleQuote;
    }

    constexpr void open(const Kind& k, std::uint8_t c) {
        wordy_ = k.wordy;
        prev_ = c;
        before_ = tables::kWbOther;
        raw_ = c;
        riOdd_ = c == tables::kWbRI;
    }

    constexpr void shift(std::uint8_t c) {
        riOdd_ = c == tables::kWbRI && !riOdd_;
        before_ = prev_;
        prev_ = c;
        raw_ = c;
    }

    // The pending boundary (before the previous character) given the
    // character after it: joined when the rule that waited for it holds.
    template <class End>
    constexpr void resolve(std::uint8_t c, End& end) {
        pending_ = false;
        if (c == want_) {
            wordy_ |= tailWordy_;
            return;
        }
        if (want_ == tables::kWbALetter && ahLetter(c)) {
            wordy_ |= tailWordy_;
            return;
        }
        end(pendingAt_, wordy_);
        wordy_ = tailWordy_;
        // The rule that waited failed, so the middle character stands
        // alone: nothing before it can join what follows.
        before_ = tables::kWbOther;
    }

    // The boundary before a character of class c (not an ignorable one).
    constexpr Decision decide(std::uint8_t c, bool extPict) {
        using namespace tables;
        const std::uint8_t p = prev_;
        if (raw_ == kWbCR && c == kWbLF) return Join;
        if (p == kWbCR || p == kWbLF || p == kWbNewline) return Break;
        if (c == kWbCR || c == kWbLF || c == kWbNewline) return Break;
        if (raw_ == kWbZWJ && extPict) return Join;
        if (raw_ == kWbWSegSpace && c == kWbWSegSpace) return Join;
        if (ahLetter(p) && ahLetter(c)) return Join;
        if (p == kWbHebrewLetter && c == kWbSingleQuote) return Join;
        if (ahLetter(p) && (c == kWbMidLetter || midNumLetQ(c))) {
            want_ = kWbALetter;
            return Wait;
        }
        if (ahLetter(before_) && (p == kWbMidLetter || midNumLetQ(p)) && ahLetter(c)) return Join;
        if (p == kWbHebrewLetter && c == kWbDoubleQuote) {
            want_ = kWbHebrewLetter;
            return Wait;
        }
        if (before_ == kWbHebrewLetter && p == kWbDoubleQuote && c == kWbHebrewLetter) return Join;
        if (p == kWbNumeric && c == kWbNumeric) return Join;
        if (ahLetter(p) && c == kWbNumeric) return Join;
        if (p == kWbNumeric && ahLetter(c)) return Join;
        if (before_ == kWbNumeric && (p == kWbMidNum || midNumLetQ(p)) && c == kWbNumeric) return Join;
        if (p == kWbNumeric && (c == kWbMidNum || midNumLetQ(c))) {
            want_ = kWbNumeric;
            return Wait;
        }
        if (p == kWbKatakana && c == kWbKatakana) return Join;
        if ((ahLetter(p) || p == kWbNumeric || p == kWbKatakana || p == kWbExtendNumLet) && c == kWbExtendNumLet) {
            return Join;
        }
        if (p == kWbExtendNumLet && (ahLetter(c) || c == kWbNumeric || c == kWbKatakana)) return Join;
        if (p == kWbRI && c == kWbRI && riOdd_) return Join;
        return Break;
    }

    std::uint64_t offset_ = 0;
    std::uint64_t pendingAt_ = 0;
    std::uint8_t prev_ = tables::kWbOther;    // class of the last character not ignored
    std::uint8_t before_ = tables::kWbOther;  // class of the one before it
    std::uint8_t raw_ = tables::kWbOther;     // class of the very last character
    std::uint8_t want_ = tables::kWbOther;    // what the pending boundary waits for
    bool riOdd_ = false;
    bool wordy_ = false;      // the open segment (up to a pending boundary) holds a letter or number
    bool tailWordy_ = false;  // the part after a pending boundary does
    bool pending_ = false;
    bool start_ = true;
};

inline constexpr std::array<WordBreaker::Decision, (WordBreaker::kClasses + 1)* WordBreaker::kClasses>
    WordBreaker::kPairs = WordBreaker::pairs();

}  // namespace tallix::measure
