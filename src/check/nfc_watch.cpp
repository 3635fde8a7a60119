/*
 * Feeds code points to a streaming normalization check and turns the place it reports back into a
 * code point and position through a ring of recent places.
 */
#include "check/nfc_watch.hpp"

#include "measure/kind.hpp"

namespace tallix::check {

std::optional<NfcWatch::Found> NfcWatch::step(CodePoint c, const Position& p) {
    places_[p.index % kKept] = {p, c};
    const measure::Position at{1, p.index + 1};
    if (c < 0x80) {
        norm_.ascii(c, at);
    } else {
        norm_.next(c, measure::kindOf(c), at);
    }
    const measure::FormAnswer& a = norm_.answer(measure::Form::NFC);
    if (a.verdict != measure::Verdict::Yes) return found(a);
    return std::nullopt;
}

std::optional<NfcWatch::Found> NfcWatch::finish() {
    // Runs even when the finding is already made, since begin() resets only done_.
    const auto answers = norm_.finish();
    if (done_) return std::nullopt;
    return found(answers[static_cast<std::size_t>(measure::Form::NFC)]);
}

bool NfcWatch::waits(const Position& p) const {
    const std::optional<measure::Position> from = norm_.pendingFrom(measure::Form::NFC);
    return from && p.index + 1 >= from->column;
}

std::optional<NfcWatch::Found> NfcWatch::found(const measure::FormAnswer& a) {
    if (a.verdict == measure::Verdict::Yes) return std::nullopt;
    done_ = true;
    const Place& place = places_[(a.at.column - 1) % kKept];
    return Found{place.cp, place.pos, a.verdict == measure::Verdict::No ? Reason::NotNfc : Reason::NfcCut};
}

}  // namespace tallix::check
