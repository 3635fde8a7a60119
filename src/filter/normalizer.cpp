#include "filter/normalizer.hpp"

#include "measure/normalize.hpp"

namespace tallix::filter {
namespace {

// The first code point that is not a starter with "yes" in the form: the
// combining grave accent for NFC, A-grave (canonical decomposition) for NFD,
// the no-break space (compatibility decomposition) for the other two.
constexpr CodePoint plainBelow(measure::Form f) {
    switch (f) {
    case measure::Form::NFC: return 0x300;
    case measure::Form::NFD: return 0xC0;
    case measure::Form::NFKC:
    case measure::Form::NFKD: return 0xA0;
    }
    return 0x80;
}

}  // namespace

Normalizer::Normalizer(measure::Form form, Stage& out)
    : form_(form),
      shift_(2 * static_cast<unsigned>(form)),
      plainBelow_(plainBelow(form)),
      out_(out),
      composes_(form == measure::Form::NFC || form == measure::Form::NFKC),
      decompShift_(form == measure::Form::NFKC ? 2 * static_cast<unsigned>(measure::Form::NFKD)
                                               : 2 * static_cast<unsigned>(measure::Form::NFD)),
      decompBelow_(plainBelow(form == measure::Form::NFKC ? measure::Form::NFKD : measure::Form::NFD)) {}

void Normalizer::codePoints(const CodePoint* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const CodePoint c = p[i];
        if (c >= plainBelow_) {
            const measure::Kind& k = measure::kindOf(c);
            if (!cutBefore(k)) {
                take(c, k);
                ++i;
                continue;
            }
        }
        // A cut: what is held is final, and so is the run of cuts from here
        // but its last character, which may yet take marks.
        writeSegment();
        std::size_t j = i + 1;
        while (j < n && (p[j] < plainBelow_ || cutBefore(measure::kindOf(p[j])))) ++j;
        out_.codePoints(p + i, j - 1 - i);
        start(p[j - 1]);
        i = j;
    }
}

void Normalizer::ascii(const unsigned char* p, std::size_t n) {
    if (n == 0) return;
    writeSegment();
    out_.ascii(p, n - 1);
    segment_.push_back(p[n - 1]);  // ASCII never decomposes
}

void Normalizer::finish() {
    writeSegment();
    out_.finish();
}

void Normalizer::take(CodePoint c, const measure::Kind& k) {
    const bool unordered = k.ccc != 0 && k.ccc < lastCcc_;
    if (((k.qc >> shift_) & 3u) != 0 || unordered) suspect_ = true;
    if (unordered || ((k.qc >> decompShift_) & 3u) != 0) decompose_ = true;
    lastCcc_ = k.ccc;
    segment_.push_back(c);
    if (segment_.size() >= kSegmentLimit) [[unlikely]]
        writeSegment();
}

void Normalizer::writeSegment() {
    if (segment_.empty()) return;
    if (suspect_ && composes_ && !decompose_) {
        // Decomposed and in order already (the NFD of a composed text): only
        // composed.
        measure::composeInPlace(segment_);
        out_.codePoints(segment_.data(), segment_.size());
    } else if (suspect_) {
        scratch_.clear();
        measure::normalize(segment_, form_, scratch_);
        out_.codePoints(scratch_.data(), scratch_.size());
    } else {
        out_.codePoints(segment_.data(), segment_.size());
    }
    segment_.clear();
    suspect_ = false;
    decompose_ = false;
    lastCcc_ = 0;
}

}  // namespace tallix::filter
