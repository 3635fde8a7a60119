// Whether a text is in each normalization form, and where it first stops
// being so, found one code point at a time. The quick-check values are the
// fast path: a text whose characters are all "yes" in a form and whose
// combining marks are in canonical order is in that form. Only a segment
// (from one boundary character to the next) holding a "maybe" or "no"
// character, or marks out of order, is normalized and compared. Segments
// are held up to a limit; a form whose check would need a longer one is
// reported as cut there, never guessed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "measure/kind.hpp"

namespace tallix::measure {

// A place in an input: 1-based line, 1-based column in code points.
struct Position {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

enum class Verdict : std::uint8_t {
    Yes,      // the text is in the form
    No,       // it is not; `at` is the first code point that differs from the normalized text
    Unknown,  // a segment outgrew the limit at `at` before the question was settled
};

struct FormAnswer {
    Verdict verdict = Verdict::Yes;
    Position at;
};

class NormalizationCheck {
public:
    // Code points one segment may hold before a check is cut.
    static constexpr std::size_t kSegmentLimit = 4096;

    // An ASCII character, or another that is a boundary in every form.
    void ascii(CodePoint c, Position at) {
        if (suspect_ != 0) [[unlikely]]
            settle();
        head_ = c;
        headAt_ = at;
        headOnly_ = true;
    }

    // Any other code point, of kind k. One that is a boundary in every form
    // still open (a starter, "yes" in each) is handled like ASCII.
    void next(CodePoint c, const Kind& k, Position at) {
        if (k.ccc == 0 && (k.qc & openQc_) == 0) {
            ascii(c, at);
        } else {
            step(c, k, at);
        }
    }

    // The quick-check bits (as in a kind) of the forms whose answer is not
    // final: a code point of combining class 0 with none of these set is a
    // boundary in every form still open, for next() the same as ASCII.
    unsigned openQuickChecks() const { return openQc_; }

    // Ends the input: settles what is pending. Answers per form, in the
    // order NFC, NFD, NFKC, NFKD, and starts afresh.
    std::array<FormAnswer, kForms> finish();

    // The answer for form f so far: final once it is not Yes.
    const FormAnswer& answer(Form f) const { return states_[static_cast<std::size_t>(f)].answer; }

    // While form f's segment waits to be normalized: where it starts, the
    // earliest place its answer may yet point at; else none.
    std::optional<Position> pendingFrom(Form f) const {
        const auto i = static_cast<std::size_t>(f);
        if (((suspect_ >> i) & 1u) == 0) return std::nullopt;
        return states_[i].start;
    }

private:
    struct State {
        std::vector<CodePoint> segment;  // since the last boundary of this form
        Position start;                  // of segment[0]
        std::uint8_t lastCcc = 0;
        bool overflowed = false;  // the segment outgrew the limit; what came after is not held
        FormAnswer answer;
    };

    void step(CodePoint c, const Kind& k, Position at);
    void settle();
    void close(int form) {
        settled_ |= 1u << form;
        openQc_ &= ~(3u << (2 * form));
    }
    void check(int form);

    std::array<State, kForms> states_;
    std::vector<CodePoint> scratch_;
    unsigned suspect_ = 0;    // bit per form: its segment needs normalizing
    unsigned settled_ = 0;    // bit per form: its answer is final
    unsigned openQc_ = 0xFF;  // the quick-check bits of the forms not settled
    CodePoint head_ = 0;      // the last ASCII character, which starts every form's segment
    Position headAt_;
    bool headOnly_ = false;  // every open segment is just head_
};

// Where `text` first differs from its form f: the index of the first code
// point of the text that differs from the normalized text, or none when the
// text is in the form. Holds the whole text; for a stream, NormalizationCheck.
std::optional<std::size_t> firstDifference(std::span<const CodePoint> text, Form f);

}  // namespace tallix::measure
