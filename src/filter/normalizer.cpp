#include "filter/normalizer.hpp"

#include <array>
#include <bit>
#include <cstring>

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

using CutTable = std::array<std::uint64_t, 0x10000 / 64>;

// For each code point of the BMP, whether it is a starter with "yes" in f:
// made once per form, on first use.
const std::uint64_t* cutTable(measure::Form f) {
    static const std::array<CutTable, measure::kForms> kTables = [] {
        std::array<CutTable, measure::kForms> t{};
        for (CodePoint c = 0; c < 0x10000; ++c) {
            const measure::Kind& k = measure::kindOf(c);
            for (unsigned form = 0; form < measure::kForms; ++form) {
                if (k.ccc == 0 && ((k.qc >> (2 * form)) & 3u) == 0) t[form][c >> 6] |= std::uint64_t{1} << (c & 63);
            }
        }
        return t;
    }();
    return kTables[static_cast<std::size_t>(f)].data();
}

// The character of well-formed UTF-8 at p, and its length.
struct Char {
    CodePoint c;
    unsigned length;
};
inline Char charAt(const unsigned char* p) {
    const unsigned b = p[0];
    if (b < 0x80) return {static_cast<CodePoint>(b), 1};
    if (b < 0xE0) return {static_cast<CodePoint>(((b & 0x1Fu) << 6) | (p[1] & 0x3Fu)), 2};
    if (b < 0xF0) return {static_cast<CodePoint>(((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu)), 3};
    return {
        static_cast<CodePoint>(((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu)),
        4};
}

}  // namespace

Normalizer::Normalizer(measure::Form form, Stage& out)
    : form_(form),
      shift_(2 * static_cast<unsigned>(form)),
      plainBelow_(plainBelow(form)),
      leadBelow_(static_cast<unsigned char>(0xC0 + (plainBelow(form) >> 6))),
      cuts_(cutTable(form)),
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

std::size_t Normalizer::skipPlain(const unsigned char* p, std::size_t i, std::size_t n) const {
    // Eight bytes at a time: a byte is at or above 0x80 + t exactly when its
    // high bit is set and its low seven bits plus 0x80 - t carry into it.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const std::uint64_t add = (0x80u - (leadBelow_ - 0x80u)) * kOnes;
    for (; n - i >= 8; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t at = w & (((w & ~kHigh) + add)) & kHigh;
        if (at != 0) {
            if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(at) / 8;
            break;
        }
    }
    while (i < n && p[i] < leadBelow_) ++i;
    return i;
}

void Normalizer::utf8(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        // The characters from i the text may be cut before.
        std::size_t j = i;
        for (;;) {
            j = skipPlain(p, j, n);
            if (j == n) break;
            const Char ch = charAt(p + j);
            if (!cutsBefore(ch.c)) break;
            j += ch.length;
        }
        if (j > i) {
            // What is held is final, and so are these characters but the
            // last, which may yet take marks.
            writeSegment();
            std::size_t last = j - 1;
            while ((p[last] & 0xC0) == 0x80) --last;
            out_.utf8(p + i, last - i);
            start(charAt(p + last).c);
            i = j;
        }
        // Characters the text may not be cut before.
        while (i < n && p[i] >= leadBelow_) {
            const Char ch = charAt(p + i);
            const measure::Kind& k = measure::kindOf(ch.c);
            if (cutBefore(k)) break;
            take(ch.c, k);
            i += ch.length;
        }
    }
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
