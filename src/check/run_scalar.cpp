// The plain run's scalar kernel: what feed, plainStep and the ASCII path
// do for characters that change no verdict, one code point at a time with
// the open word in registers; it hands windows to the AVX-512 kernel where
// selectRun chose it.
#include <cstddef>
#include <cstdint>

#include "base/code_point.hpp"
#include "check/checker.hpp"
#include "check/cursor.hpp"
#include "check/kernels.hpp"
#include "check/words.hpp"
#include "ucd/check_table.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallix::check {

using namespace ucd::check::flags;
using ucd::check::infoBits;

// Bytes beyond the first of the UTF-8 forms of p[0..n), four code points at
// a time where SSE2 is.
std::uint64_t utf8ExtraOf(const CodePoint* p, std::size_t n) {
    std::uint64_t extra = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi32(0x7F);
    const __m128i two = _mm_set1_epi32(0x7FF);
    const __m128i three = _mm_set1_epi32(0xFFFF);
    while (n - k >= 4) {
        // Each lane takes away 1 per bound passed, at most 3 a step: 2^20
        // steps stay well inside 32 bits.
        const std::size_t end = k + std::min<std::size_t>((n - k) & ~std::size_t{3}, std::size_t{4} << 20);
        __m128i sum = _mm_setzero_si128();
        for (; k < end; k += 4) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            sum = _mm_sub_epi32(sum, _mm_cmpgt_epi32(c, one));
            sum = _mm_sub_epi32(sum, _mm_cmpgt_epi32(c, two));
            sum = _mm_sub_epi32(sum, _mm_cmpgt_epi32(c, three));
        }
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
        extra += std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    for (; k < n; ++k) extra += utf8Extra(p[k]);
    return extra;
}

std::size_t Checker::plainRun(const CodePoint* p, std::size_t i, std::size_t n, bool lines) {
    switch (cur_.unitShift) {
    case 0: return plainRunIn<0>(p, i, n, lines);
    case 1: return plainRunIn<1>(p, i, n, lines);
    case 3: return plainRunIn<3>(p, i, n, lines);
    default: return plainRunIn<2>(p, i, n, lines);
    }
}

std::size_t Checker::unwatchedRun(const CodePoint* p, std::size_t i, std::size_t n) {
    switch (cur_.unitShift) {
    case 0: return unwatchedRunIn<0>(p, i, n);
    case 1: return unwatchedRunIn<1>(p, i, n);
    case 3: return unwatchedRunIn<3>(p, i, n);
    default: return unwatchedRunIn<2>(p, i, n);
    }
}

template <unsigned Shift>
std::uint64_t Checker::extraAfter(const CodePoint* p, std::size_t from, std::size_t i) const {
    std::uint64_t extra = cur_.extra;
    if constexpr (Shift == 0) {
        // A block fed with its bytes tells the count at its end.
        extra = blockBytes_ != nullptr && p == block_ && i == blockSize_
                    ? blockExtraEnd_
                    : extra + kernels_.utf8Extra(p + from, i - from);
    } else if constexpr (Shift == 1) {
        for (std::size_t k = from; k < i; ++k) extra += static_cast<std::uint32_t>(p[k]) > 0xFFFF ? 2u : 0u;
    } else if constexpr (Shift == 3) {
        for (std::size_t k = from; k < i; ++k) extra += cur_.lengths->extra(p[k]);
    }
    return extra;
}

template <unsigned Shift>
std::size_t Checker::unwatchedRunIn(const CodePoint* p, std::size_t i, std::size_t n) {
    // What feed and plainStep do when no word is watched: a character of no
    // class moves the cursor on. A class, a control (a tab aside: it is a
    // character like a space) or a line end is left to feed.
    const std::size_t from = i;
    for (; i < n; ++i) {
        const auto c = static_cast<std::uint32_t>(p[i]);
        if ((infoBits(c) & (kClassFlags | kLoneControl)) != 0 && c != '\t') break;
    }
    cur_.moveOver(p, from, i);
    cur_.extra = extraAfter<Shift>(p, from, i);
    return i;
}

template <unsigned Shift>
std::size_t Checker::plainRunIn(const CodePoint* p, std::size_t i, std::size_t n, bool lines) {
    // What feed, plainStep and the ASCII path do for words that end with
    // nothing to report and the characters between them, with the state of
    // the word in registers: words come and go without leaving the loop.
    // Anything else stops it, for feed to take.
    // ASCII and the rest take one path, without a branch between them (in
    // words of mixed scripts they alternate at random): every character's
    // word kind comes from the table. Few values live in registers, so that
    // none has to be kept on the stack: indexes follow from i, byte offsets
    // are counted once the run stops, and so is the position of an open
    // word.
    const std::size_t from = i;
    const std::uint64_t shift = cur_.index - i;  // p[k] has index k + shift
    // The open word as a WordRun keeps it. A word of ASCII alone is
    // followed here but is not open for feed, which finds it again by
    // looking back.
    constexpr std::uint32_t kAbove = kSkeleton | kUnlike;
    // Look-alikes with nothing else above ASCII: beside ASCII, or read as
    // an ASCII word.
    constexpr std::uint32_t kVerdict = kSkeleton;
    std::uint32_t word = 0;
    std::uint32_t set = words_.set;
    std::uint32_t met = 0;  // a set the word has met since the run began
    // Where the open word reaches kMaxWord characters, as i counts.
    std::size_t full = words_.start.index - shift + WordWatch::kMaxWord;
    const std::uint32_t latin = words_.latinSet;
    if ((state_ & kWordOpen) != 0) {
        word = kRunOpen | (words_.ascii ? kAsciiWord : 0) | (words_.lookAlike ? kSkeleton : kUnlike);
    } else {
        // The ASCII letters and digits right before start a word; past
        // kMaxWord of them it stops at its first character above ASCII.
        const std::uint64_t index = cur_.index;
        std::uint64_t before = 0;
        bool letter = false;
        while (before < index - cur_.lineStart && before < WordWatch::kMaxWord) {
            const auto b = static_cast<CodePoint>(cur_.ring[(index - 1 - before) % Cursor::kRing]);
            if (b >= 0x80 || WordWatch::kAsciiKind[static_cast<std::size_t>(b)] == WordWatch::kBreak) break;
            letter = letter || b > '9';
            ++before;
        }
        if (before > 0) {
            word = kRunOpen | kAsciiWord;
            set = letter ? latin : 0;
            full = i - before + WordWatch::kMaxWord;
            words_.split = false;
        }
    }
    // The word characters of the line, ORed together: a word of look-alikes
    // alone is left to feed only while the line has no other.
    std::uint32_t line = lineKinds_;
    bool emoji = false;  // the run stops after a pictograph whose sequence may go on
    // Where to try the vector run next (eight or sixteen at a time): at
    // once, then as it says when it stops.
    std::size_t wideAt = kernels_.wide != nullptr ? i : SIZE_MAX;
    for (; i < n; ++i) {
        if (i >= wideAt) [[unlikely]] {
            WordRun w{word, set, met, full, false, 16, line};
            i = kernels_.wide(p, i, n, w);
            word = w.word;
            line = w.line;
            set = w.set;
            met = w.met;
            full = w.full;
            if (w.fresh) words_.split = false;
            if (i == n) break;
            wideAt = i + w.wait;
        }
        const auto c = static_cast<std::uint32_t>(p[i]);
        const std::uint32_t v = infoBits(c);
        if ((v & (kClassFlags | kLoneControl)) != 0) [[unlikely]] {
            // A line feed ends the line where nothing waits for its end (no
            // finding, no open bidi control); a tab is a character like a
            // space. A pictograph of no class ends a word, and what may carry
            // an emoji sequence on after it is for feed. Anything else too.
            const bool feed = c == '\n' && lines && bidi_.empty();
            const bool picture = (v & (kClassFlags | kWord)) == kPictographic;
            if (!feed && !picture && c != '\t') break;
            if (word != 0) {
                if ((word & kAbove) == kVerdict && ((word & kAsciiWord) != 0 || (line & kUnlike) == 0)) break;
                word = 0;
            }
            if (feed) {
                line = 0;
                ++cur_.line;
                cur_.lineStart = i + shift + 1;
            } else if (picture) {
                // With the skin tones after it.
                std::size_t j = i + 1;
                while (j < n && static_cast<std::uint32_t>(p[j]) - 0x1F3FB < 5) ++j;
                const auto next = j < n ? static_cast<std::uint32_t>(p[j]) : 0;
                const bool stop = j == n || (next >= 0x80 && (next == 0x20E3 || (infoBits(next) & kClassFlags) != 0));
                if (stop) {
                    i = j;
                    emoji = true;
                    break;
                }
                i = j - 1;
                continue;
            }
        } else if ((v & kWord) != 0) {
            const std::uint32_t other = v >> 16;
            if (word == 0) {
                word = kRunOpen | v;
                set = other;
                met = 0;
                full = i + WordWatch::kMaxWord;
                words_.split = false;
            } else {
                if (i >= full && ((word | v) & kAbove) != 0) break;
                if (other != set) [[unlikely]] {
                    if (other != 0 && other != met) {
                        const std::uint32_t m = words_.meet(set, other);
                        if (m == WordWatch::kNoSet) break;
                        // Meeting the same set again changes nothing.
                        if (other != m) met = other;
                        set = m;
                    }
                }
                word |= v;
            }
            line |= v;
        } else if (word != 0) {
            if ((word & kAbove) == kVerdict && ((word & kAsciiWord) != 0 || (line & kUnlike) == 0)) break;
            word = 0;
        }
    }
    // The window of the line gets what the run took, the last kRing of it.
    cur_.moveOver(p, from, i);
    // Bytes beyond one unit each of what the run took.
    const std::uint64_t extra = extraAfter<Shift>(p, from, i);
    const std::uint64_t index = i + shift;
    // A word of ASCII alone is found again by looking back.
    if ((word & kAbove) == 0) word = 0;
    state_ = (word != 0 ? kWordOpen : 0) | (emoji ? kEmoji : 0);
    if (word != 0) {
        const std::uint64_t first = full - WordWatch::kMaxWord + shift;
        std::uint64_t wide = 0;  // bytes of the word beyond one unit each
        std::uint32_t above = 0;
        for (std::uint64_t k = first; k < index; ++k) {
            const auto c = static_cast<CodePoint>(cur_.ring[k % Cursor::kRing]);
            wide += cur_.extraBytes(c);
            above += c >= 0x80 ? 1 : 0;
        }
        words_.start = {cur_.line, first - cur_.lineStart + 1, cur_.start + first * cur_.asciiUnit + extra - wide,
                        first};
        words_.len = static_cast<std::uint32_t>(index - first);
        words_.nonAscii = above;
    }
    words_.ascii = (word & kAsciiWord) != 0;
    words_.lookAlike = (word & kUnlike) == 0;
    words_.set = static_cast<std::uint16_t>(set);
    words_.givenUp = false;
    words_.emptied = false;
    cur_.index = index;
    cur_.extra = extra;
    lineKinds_ = line;
    return i;
}

}  // namespace tallix::check
