#include "filter/normalizer.hpp"

#include <array>
#include <cstdint>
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

// For each code point of the BMP, whether the text may be cut before it in
// f (a starter with "yes"); for each byte, whether every character it may
// begin is one (ASCII, a continuation byte, a lead byte of such characters
// only).
struct CutTables {
    std::array<std::uint64_t, 0x10000 / 64> cuts{};
    std::array<std::uint8_t, 256> plainBytes{};
};

// Made once per form, on first use.
const CutTables& cutTables(measure::Form f) {
    static const std::array<CutTables, measure::kForms> kTables = [] {
        std::array<CutTables, measure::kForms> t{};
        for (CodePoint c = 0; c < 0x10000; ++c) {
            const measure::Kind& k = measure::kindOf(c);
            for (unsigned form = 0; form < measure::kForms; ++form) {
                if (k.ccc == 0 && ((k.qc >> (2 * form)) & 3u) == 0) {
                    t[form].cuts[static_cast<std::size_t>(c >> 6)] |= std::uint64_t{1} << (c & 63);
                }
            }
        }
        for (CutTables& form : t) {
            const auto all = [&](std::size_t firstWord, std::size_t words) {
                for (std::size_t w = firstWord; w < firstWord + words; ++w) {
                    if (form.cuts[w] != ~std::uint64_t{0}) return false;
                }
                return true;
            };
            for (unsigned b = 0; b < 0x80; ++b) form.plainBytes[b] = 1;
            for (unsigned b = 0x80; b < 0xC0; ++b) form.plainBytes[b] = 1;
            for (unsigned b = 0xC2; b < 0xE0; ++b) form.plainBytes[b] = all(b & 0x1F, 1) ? 1 : 0;
            for (unsigned b = 0xE0; b < 0xF0; ++b) form.plainBytes[b] = all((b & 0x0F) * 64, 64) ? 1 : 0;
        }
        return t;
    }();
    return kTables[static_cast<std::size_t>(f)];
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
      cuts_(cutTables(form).cuts.data()),
      plainBytes_(cutTables(form).plainBytes.data()),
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

std::size_t Normalizer::plainRun(const unsigned char* p, std::size_t j, std::size_t n) const {
    // Whether each of eight bytes is below leadBelow_ = 0x80 + t: a byte is
    // at or above it exactly when its high bit is set and its low seven bits
    // plus 0x80 - t carry into it.
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const std::uint64_t add = (0x100u - leadBelow_) * 0x0101010101010101u;
    const auto below = [&](std::uint64_t w) { return (w & ((w & ~kHigh) + add) & kHigh) == 0; };
    while (j < n) {
        std::size_t end = n;
        if (n - j >= 16) {
            // Sixteen bytes of characters the text may be cut before; else
            // these one character at a time.
            std::uint64_t w[2];
            std::memcpy(w, p + j, 16);
            bool plain = below(w[0]) && below(w[1]);
            if (!plain) {
                unsigned each = 1;
                for (std::size_t k = 0; k < 16; ++k) each &= plainBytes_[p[j + k]];
                plain = each != 0;
            }
            if (plain) {
                // The rest of a character cut here is continuation bytes,
                // which stay below leadBelow_.
                j += 16;
                continue;
            }
            end = j + 16;
            if (n - j >= 18) {
                // One character a step without a branch on its length (but
                // four-byte ones): two bytes past the block are in view.
                while (j < end) {
                    const unsigned b = p[j];
                    if (b >= 0xF0) {
                        if (!cutsBefore(charAt(p + j).c)) return j;
                        j += 4;
                        continue;
                    }
                    const unsigned b1 = p[j + 1] & 0x3Fu, b2 = p[j + 2] & 0x3Fu;
                    const bool three = b >= 0xE0;
                    const unsigned c = three ? ((b & 0x0Fu) << 12) | (b1 << 6) | b2 : ((b & 0x1Fu) << 6) | b1;
                    const bool small = b < leadBelow_;
                    if (!small && ((cuts_[c >> 6] >> (c & 63)) & 1u) == 0) return j;
                    j += small ? 1 : 2 + (three ? 1 : 0);
                }
                continue;
            }
        }
        while (j < end) {
            const unsigned b = p[j];
            if (b < leadBelow_) {
                ++j;
                continue;
            }
            CodePoint c;
            unsigned length;
            if (b < 0xE0) {
                c = static_cast<CodePoint>(((b & 0x1Fu) << 6) | (p[j + 1] & 0x3Fu));
                length = 2;
            } else if (b < 0xF0) {
                c = static_cast<CodePoint>(((b & 0x0Fu) << 12) | ((p[j + 1] & 0x3Fu) << 6) | (p[j + 2] & 0x3Fu));
                length = 3;
            } else {
                c = charAt(p + j).c;
                length = 4;
            }
            if (!cutsBefore(c)) return j;
            j += length;
        }
    }
    return j;
}

void Normalizer::utf8(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        // The characters from i the text may be cut before.
        const std::size_t j = plainRun(p, i, n);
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
        measure::composeInPlace(segment_, compositions_);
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
