/*
 * Tracks all four forms in one pass, each with its own segment, suspect bit and final answer. A
 * boundary character ends a form's segment, which is normalized and compared only if it was marked
 * suspect. The first failure or cut closes that form, and later input no longer changes its
 * answer. Finishing settles what is left and resets the object for another text.
 */
#include "measure/normcheck.hpp"

#include "measure/normalize.hpp"

namespace tallix::measure {

void NormalizationCheck::step(CodePoint c, const Kind& k, Position at) {
    // ascii() only noted the character; it becomes each form's segment here, when something may
    // attach to it.
    if (headOnly_) {
        headOnly_ = false;
        for (int f = 0; f < kForms; ++f) {
            // A line end never joins what follows: those segments start empty.
            State& s = states_[f];
            s.segment.clear();
            if (head_ != '\n' && head_ != '\r') s.segment.push_back(head_);
            s.start = headAt_;
            s.lastCcc = 0;
            s.overflowed = false;
        }
    }
    for (int f = 0; f < kForms; ++f) {
        if ((settled_ >> f) & 1u) continue;
        State& s = states_[f];
        const unsigned qc = quickCheck(k, static_cast<Form>(f));
        if (k.ccc == 0 && qc == 0) {
            if ((suspect_ >> f) & 1u) {
                check(f);
                // The finished segment failed, so the form is closed and needs no new segment.
                if ((settled_ >> f) & 1u) continue;
            }
            s.segment.assign(1, c);
            s.start = at;
            s.lastCcc = 0;
            s.overflowed = false;
            continue;
        }
        if (s.segment.empty()) s.start = at;
        const bool bad = qc != 0 || (k.ccc != 0 && k.ccc < s.lastCcc);
        s.lastCcc = k.ccc;
        if (bad) suspect_ |= 1u << f;
        if (!s.overflowed && s.segment.size() < kSegmentLimit) {
            s.segment.push_back(c);
        } else {
            s.overflowed = true;
        }
        // Outgrowing the limit matters only in a suspect segment, since others are never
        // normalized.
        if (s.overflowed && ((suspect_ >> f) & 1u)) {
            s.answer = {Verdict::Unknown, s.start};
            close(f);
            // Otherwise settle() would run check() on the truncated segment.
            suspect_ &= ~(1u << f);
            std::vector<CodePoint>().swap(s.segment);
        }
    }
}

void NormalizationCheck::settle() {
    for (int f = 0; f < kForms; ++f) {
        if ((suspect_ >> f) & 1u) check(f);
    }
}

void NormalizationCheck::check(int f) {
    suspect_ &= ~(1u << f);
    State& s = states_[f];
    scratch_.clear();
    normalize(s.segment, static_cast<Form>(f), scratch_);
    std::size_t i = 0;
    while (i < s.segment.size() && i < scratch_.size() && s.segment[i] == scratch_[i]) ++i;
    if (i == s.segment.size() && i == scratch_.size()) return;
    if (i == s.segment.size()) --i;  // the normalized text is longer: the last code point differs
    // A segment starting at column 5 that first differs at index 2 is reported at column 7.
    s.answer = {Verdict::No, {s.start.line, s.start.column + i}};
    close(f);
    std::vector<CodePoint>().swap(s.segment);
}

std::array<FormAnswer, kForms> NormalizationCheck::finish() {
    // With headOnly_ set nothing is pending, as ascii() settles before setting it.
    if (!headOnly_) settle();
    std::array<FormAnswer, kForms> out;
    for (int f = 0; f < kForms; ++f) out[f] = states_[f].answer;
    *this = NormalizationCheck();
    return out;
}

std::optional<std::size_t> firstDifference(std::span<const CodePoint> text, Form f) {
    NormalizationCheck check;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Position at{1, i + 1};
        if (text[i] < 0x80) {
            check.ascii(text[i], at);
        } else {
            check.next(text[i], kindOf(text[i]), at);
        }
    }
    const FormAnswer a = check.finish()[static_cast<int>(f)];
    if (a.verdict == Verdict::Yes) return std::nullopt;
    return static_cast<std::size_t>(a.at.column - 1);
}

}  // namespace tallix::measure
