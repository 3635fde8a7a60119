#include "filter/normalizer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "cpu/kernels.hpp"
#include "measure/normalize.hpp"
#include "text/utf8.hpp"

#if TALLIX_CPU_X86
#include <immintrin.h>
#endif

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

// For each code point of the BMP, whether the text may be cut before it in
// the form (a starter with "yes"); for each byte, whether every character it
// may begin is one (ASCII, a continuation byte, a lead byte of such
// characters only); the same of lead bytes in the shape of a vector lookup.
struct CutTables {
    std::array<std::uint64_t, 0x10000 / 64> cuts{};
    std::array<std::uint8_t, 256> plainBytes{};
    // Bit h - 8 of entry l: the byte 16h + l (h from 8) may begin a
    // character the text may not be cut before.
    std::array<std::uint8_t, 16> leadFlags{};
    // Per lead byte from C0, in rows of sixteen: the second bytes between
    // which such a character may be found (for a lead of two bytes, its own
    // character; of three, a block of 64 code points; of four, any).
    std::array<std::uint8_t, 64> secondFrom{}, secondTo{};
    unsigned shift = 0;  // of the form's quick-check bits
    unsigned char leadBelow = 0x80;

    bool cutsBefore(CodePoint c) const {
        if (c < 0x10000) return (cuts[c >> 6] >> (c & 63)) & 1u;
        const measure::Kind& k = measure::kindOf(c);
        return k.ccc == 0 && ((k.qc >> shift) & 3u) == 0;
    }
};

namespace {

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
        for (unsigned form = 0; form < measure::kForms; ++form) {
            CutTables& tables = t[form];
            const auto all = [&](std::size_t firstWord, std::size_t words) {
                for (std::size_t w = firstWord; w < firstWord + words; ++w) {
                    if (tables.cuts[w] != ~std::uint64_t{0}) return false;
                }
                return true;
            };
            for (unsigned b = 0; b < 0x80; ++b) tables.plainBytes[b] = 1;
            for (unsigned b = 0x80; b < 0xC0; ++b) tables.plainBytes[b] = 1;
            for (unsigned b = 0xC2; b < 0xE0; ++b) tables.plainBytes[b] = all(b & 0x1F, 1) ? 1 : 0;
            for (unsigned b = 0xE0; b < 0xF0; ++b) tables.plainBytes[b] = all((b & 0x0F) * 64, 64) ? 1 : 0;
            for (unsigned b = 0x80; b < 0x100; ++b) {
                if (tables.plainBytes[b] == 0)
                    tables.leadFlags[b & 15] |= static_cast<std::uint8_t>(1u << ((b >> 4) - 8));
            }
            for (unsigned lead = 0xC0; lead < 0x100; ++lead) {
                unsigned from = 0xBF, to = 0x80;
                for (unsigned second = 0x80; second < 0xC0; ++second) {
                    bool may = true;
                    if (lead >= 0xC2 && lead < 0xE0) {
                        const CodePoint cp = ((lead & 0x1Fu) << 6) | (second & 0x3Fu);
                        may = ((tables.cuts[cp >> 6] >> (cp & 63)) & 1u) == 0;
                    } else if (lead >= 0xE0 && lead < 0xF0) {
                        may = !all(((lead & 0x0Fu) << 6) | (second & 0x3Fu), 1);
                    }
                    if (may) {
                        from = std::min(from, second);
                        to = std::max(to, second);
                    }
                }
                tables.secondFrom[lead - 0xC0] = static_cast<std::uint8_t>(from);
                tables.secondTo[lead - 0xC0] = static_cast<std::uint8_t>(to);
            }
            const CodePoint below = plainBelow(static_cast<measure::Form>(form));
            tables.shift = 2 * form;
            tables.leadBelow = static_cast<unsigned char>(0xC0 + (below >> 6));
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

// One character a step, sixteen bytes at once while they are plainly
// characters the text may be cut before.
std::size_t stopsPortable(const CutTables& t, const unsigned char* p, std::size_t n, std::uint16_t* stops) {
    const unsigned char leadBelow = t.leadBelow;
    std::size_t j = 0, k = 0;
    // Whether each of eight bytes is below leadBelow = 0x80 + t: a byte is
    // at or above it exactly when its high bit is set and its low seven bits
    // plus 0x80 - t carry into it.
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const std::uint64_t add = (0x100u - leadBelow) * 0x0101010101010101u;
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
                for (std::size_t q = 0; q < 16; ++q) each &= t.plainBytes[p[j + q]];
                plain = each != 0;
            }
            if (plain) {
                // The rest of a character cut here is continuation bytes,
                // which stay below leadBelow.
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
                        if (!t.cutsBefore(charAt(p + j).c)) stops[k++] = static_cast<std::uint16_t>(j);
                        j += 4;
                        continue;
                    }
                    const unsigned b1 = p[j + 1] & 0x3Fu, b2 = p[j + 2] & 0x3Fu;
                    const bool three = b >= 0xE0;
                    const unsigned c = three ? ((b & 0x0Fu) << 12) | (b1 << 6) | b2 : ((b & 0x1Fu) << 6) | b1;
                    const bool small = b < leadBelow;
                    stops[k] = static_cast<std::uint16_t>(j);
                    k += !small && ((t.cuts[c >> 6] >> (c & 63)) & 1u) == 0 ? 1 : 0;
                    j += small ? 1 : 2 + (three ? 1 : 0);
                }
                continue;
            }
        }
        while (j < end) {
            const unsigned b = p[j];
            if (b < leadBelow) {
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
            if (!t.cutsBefore(c)) stops[k++] = static_cast<std::uint16_t>(j);
            j += length;
        }
    }
    return k;
}

#if TALLIX_CPU_X86
// The entry of each byte's row (C, D, E or F) at its low nibble `low`: bit 4
// of the byte, brought to the top as `bit4`, picks within a pair of rows,
// bit 5 (`bit5`) between the pairs (blendv reads each byte's top bit).
TALLIX_TARGET_AVX2 inline __attribute__((always_inline)) __m256i ofRow(const __m256i* rows, __m256i low, __m256i bit4,
                                                                       __m256i bit5) {
    return _mm256_blendv_epi8(
        _mm256_blendv_epi8(_mm256_shuffle_epi8(rows[0], low), _mm256_shuffle_epi8(rows[1], low), bit4),
        _mm256_blendv_epi8(_mm256_shuffle_epi8(rows[2], low), _mm256_shuffle_epi8(rows[3], low), bit4), bit5);
}

// Thirty-two bytes a step: a byte that may begin a character the text may
// not be cut before is found by two nibble lookups (leadFlags) and the range
// its second byte must be in (secondFrom, secondTo: looked up by row and
// blended), and only the characters such bytes begin are decoded and looked
// up, each on its own. A continuation byte is never one, so a character cut
// by the window's end is judged by its lead byte in the window it begins in.
TALLIX_TARGET_AVX2 std::size_t stopsAvx2(const CutTables& t, const unsigned char* p, std::size_t n,
                                         std::uint16_t* stops) {
    // A lead byte at the window's end has its three followers in view.
    constexpr std::size_t kView = 32 + 3;
    std::size_t j = 0, k = 0;
    if (n >= kView) {
        const __m256i lows =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.leadFlags.data())));
        // The bit of each high nibble from 8 in leadFlags' entries.
        const __m256i highs = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128,  //
                                               0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128);
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        __m256i from[4], to[4];
        for (std::size_t row = 0; row < 4; ++row) {
            from[row] = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.secondFrom.data() + 16 * row)));
            to[row] = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.secondTo.data() + 16 * row)));
        }
        do {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
            const __m256i low = _mm256_and_si256(v, nibble);
            const __m256i lo = _mm256_shuffle_epi8(lows, low);
            const __m256i hi = _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
            const __m256i lead = _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), _mm256_setzero_si256()),
                                                  _mm256_set1_epi8(-1));
            const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j + 1));
            const __m256i bit4 = _mm256_slli_epi16(v, 3), bit5 = _mm256_slli_epi16(v, 2);
            const __m256i a = ofRow(from, low, bit4, bit5), z = ofRow(to, low, bit4, bit5);
            const __m256i within = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(second, a), second),
                                                    _mm256_cmpeq_epi8(_mm256_min_epu8(second, z), second));
            auto flagged = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(lead, within)));
            while (flagged != 0) {
                const std::size_t at = j + static_cast<unsigned>(__builtin_ctz(flagged));
                stops[k] = static_cast<std::uint16_t>(at);
                k += t.cutsBefore(charAt(p + at).c) ? 0 : 1;
                flagged &= flagged - 1;
            }
            j += 32;
        } while (n - j >= kView);
        // Past the rest of the character the last window cut: its lead byte
        // was looked at there.
        while (j < n && (p[j] & 0xC0) == 0x80) ++j;
    }
    for (; j < n;) {
        const Char ch = charAt(p + j);
        if (!t.cutsBefore(ch.c)) stops[k++] = static_cast<std::uint16_t>(j);
        j += ch.length;
    }
    return k;
}
#endif

using StopsFn = std::size_t (*)(const CutTables&, const unsigned char*, std::size_t, std::uint16_t*);

constexpr cpu::Impl<StopsFn> kStopsImpls[] = {
    {cpu::Level::Portable, stopsPortable},
#if TALLIX_CPU_X86
    {cpu::Level::Avx2, stopsAvx2},
#endif
};
cpu::Family<StopsFn> stopsFamily("filter-stops", kStopsImpls);

// The starts of the characters of p[0..n) (whole characters of well-formed
// UTF-8, n at most the span of Normalizer::stops_) the text may not be cut
// before in the form of `tables`, in order, written to `stops`; how many.
std::size_t findStops(const CutTables& tables, const unsigned char* p, std::size_t n, std::uint16_t* stops) {
    return stopsFamily.get()(tables, p, n, stops);
}

}  // namespace

Normalizer::Normalizer(measure::Form form, Stage& out)
    : form_(form),
      shift_(2 * static_cast<unsigned>(form)),
      plainBelow_(plainBelow(form)),
      tables_(cutTables(form)),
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

void Normalizer::plainSpan(const unsigned char* p, std::size_t i, std::size_t j) {
    // What is held is final, and so are these characters but the last,
    // which may yet take marks.
    writeSegment();
    std::size_t last = j - 1;
    while ((p[last] & 0xC0) == 0x80) --last;
    emit(p + i, last - i);
    start(charAt(p + last).c);
}

void Normalizer::emit(const unsigned char* p, std::size_t n) {
    if (!staging_) return out_.utf8(p, n);
    if (n >= kStageDirect) {
        flushStaged();
        return out_.utf8(p, n);
    }
    if (stage_.size() - staged_ < n) flushStaged();
    std::memcpy(stage_.data() + staged_, p, n);
    staged_ += n;
}

void Normalizer::emit(const CodePoint* p, std::size_t n) {
    if (!staging_) return out_.codePoints(p, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (stage_.size() - staged_ < 4) flushStaged();
        staged_ += text::putUtf8(p[i], stage_.data() + staged_);
    }
}

void Normalizer::flushStaged() {
    if (staged_ > 0) out_.utf8(stage_.data(), staged_);
    staged_ = 0;
}

void Normalizer::utf8(const unsigned char* p, std::size_t n) {
    // What this call writes is gathered and handed on in one piece: a short
    // span or segment costs no call of the next stage.
    staging_ = true;
    for (std::size_t base = 0; base < n;) {
        // A span of whole characters, at most kStopSpan bytes.
        std::size_t end = std::min(n, base + kStopSpan);
        while (end < n && (p[end] & 0xC0) == 0x80) --end;
        const std::size_t count = findStops(tables_, p + base, end - base, stops_.data());
        std::size_t i = base;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t at = base + stops_[k];
            if (at > i) plainSpan(p, i, at);
            const Char ch = charAt(p + at);
            take(ch.c, measure::kindOf(ch.c));
            i = at + ch.length;
        }
        if (end > i) plainSpan(p, i, end);
        base = end;
    }
    flushStaged();
    staging_ = false;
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
        // composed. Most often a starter and one mark, which compose or not.
        if (starter_ && segment_.size() == 2) {
            const CodePoint composite = compositions_(segment_[0], segment_[1]);
            if (composite >= 0) {
                emit(&composite, 1);
            } else {
                emit(segment_.data(), 2);
            }
        } else {
            measure::composeInPlace(segment_, compositions_);
            emit(segment_.data(), segment_.size());
        }
    } else if (suspect_) {
        scratch_.clear();
        measure::normalize(segment_, form_, scratch_);
        emit(scratch_.data(), scratch_.size());
    } else {
        emit(segment_.data(), segment_.size());
    }
    segment_.clear();
    suspect_ = false;
    decompose_ = false;
    starter_ = false;
    lastCcc_ = 0;
}

}  // namespace tallix::filter
