// The plain run's AVX-512 kernel: sixteen code points looked up at once,
// and taken where they plainly change no verdict (see wideRun).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "check/kernels.hpp"
#include "check/words.hpp"
#include "ucd/check_table.hpp"

#if TALLIX_CHECK_WIDE
#if defined(__clang__)
#include <immintrin.h>
#else
// GCC 12 takes the deliberately undefined start values inside the AVX-512
// intrinsics for uninitialized ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace tallix::check {
namespace {

using namespace ucd::check::flags;
using ucd::check::kInfoByPoint;
using ucd::check::kInfoStart;

// What stops a run: a class of its own, a pictograph, a control.
constexpr std::uint32_t kRunStops = kShown | kPictographic | kLoneControl;

// The table entries of the sixteen code points at q.
TALLIX_WIDE_TARGET inline __m512i infoOf16(const CodePoint* q) {
    const auto* start = reinterpret_cast<const int*>(kInfoStart.data());
    const auto* info = reinterpret_cast<const int*>(kInfoByPoint.data());
    const __m512i c = _mm512_loadu_si512(q);
    const __m512i at = _mm512_add_epi32(_mm512_i32gather_epi32(_mm512_srli_epi32(c, 7), start, 4), c);
    return _mm512_i32gather_epi32(at, info, 4);
}

}  // namespace

// What the plain run does, sixteen code points at a time, for what plainly
// changes no verdict: no character that stops the run, the word characters
// of one script set (or of none) from one word start to the next, no word
// that could hold ASCII beside look-alikes, none that gets too long. Takes
// what it can of each window; answers where it stopped.
TALLIX_WIDE_TARGET std::size_t wideRun(const CodePoint* p, std::size_t i, std::size_t n, WordRun& w) {
    const __m512i stops = _mm512_set1_epi32(static_cast<int>(kRunStops));
    const __m512i wordBit = _mm512_set1_epi32(kWord);
    const __m512i lanesFrom0 = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    std::uint32_t word = w.word;
    std::uint32_t set = w.set;
    std::uint32_t met = w.met;
    std::size_t full = w.full;
    std::uint32_t line = w.line;
    bool fresh = false;
    std::size_t wait = 16;
    if (n - i < 16) {
        w.wait = wait;
        return i;
    }
    // The window at i, and the one after it looked up ahead (when there is
    // one), so that the lookups of the next window wait on nothing here.
    __m512i v = infoOf16(p + i);
    __m512i after = n - i >= 32 ? infoOf16(p + i + 16) : _mm512_setzero_si512();
    for (;;) {
        const auto stopped = static_cast<unsigned>(_mm512_test_epi32_mask(v, stops));
        const auto words = static_cast<unsigned>(_mm512_test_epi32_mask(v, wordBit));
        const __m512i sets = _mm512_srli_epi32(v, 16);
        const auto named =
            static_cast<unsigned>(_mm512_mask_test_epi32_mask(static_cast<__mmask16>(words), sets, sets));
        // The one set of the window's word characters: the open word's, or
        // the first one named.
        std::uint32_t one = word != 0 ? set : 0;
        if (one == 0 && named != 0) {
            const __m512i lane = _mm512_set1_epi32(static_cast<int>(__builtin_ctz(named)));
            one = static_cast<std::uint32_t>(
                _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_permutexvar_epi32(lane, sets))));
        }
        const auto other = static_cast<unsigned>(_mm512_mask_cmpneq_epi32_mask(
            static_cast<__mmask16>(named), sets, _mm512_set1_epi32(static_cast<int>(one))));
        // The lanes to take: all sixteen, as a rule (the next window is then
        // looked up before this one is done with), or those before a stop,
        // and before the word that brings another set (the next window
        // starts with it).
        unsigned take = 16;
        const unsigned breaks = ~words & 0xFFFF;
        if ((stopped | other) != 0) [[unlikely]] {
            const unsigned firstStop = static_cast<unsigned>(__builtin_ctz(stopped | 0x10000));
            const unsigned firstOther = static_cast<unsigned>(__builtin_ctz(other | 0x10000));
            const unsigned before = breaks & ((1u << firstOther) - 1);
            take = std::min(firstStop, before == 0 ? 0u : 32u - static_cast<unsigned>(__builtin_clz(before)));
            if (take == 0) {
                if (firstStop == 0) wait = 1;
                break;
            }
        }
        const unsigned lanes = (1u << take) - 1;
        const unsigned inWords = words & lanes;
        const auto kinds =
            static_cast<std::uint32_t>(_mm512_mask_reduce_or_epi32(static_cast<__mmask16>(inWords), v)) | word;
        // Look-alikes beside ASCII, or with no other word above ASCII on
        // their line here (a word of them may read as an ASCII word).
        if ((kinds & kSkeleton) != 0 && ((kinds & kAsciiWord) != 0 || ((kinds | line) & kUnlike) == 0)) break;
        line |= kinds;
        const unsigned others = breaks & lanes;
        if (word != 0 && i + std::min(take, static_cast<unsigned>(__builtin_ctz(others | 0x10000))) > full) break;
        if (others == 0) {
            // One word throughout.
            if (word == 0) {
                word = kRunOpen;
                set = one;
                met = 0;
                full = i + WordWatch::kMaxWord;
                fresh = true;
            } else if (set == 0) {
                set = one;
            }
            word |= kinds;
        } else {
            const auto last = static_cast<unsigned>(31 - __builtin_clz(others));
            const unsigned trailing = inWords & ~((2u << last) - 1);
            if (trailing == 0) {
                word = 0;
            } else {
                word = kRunOpen |
                       static_cast<std::uint32_t>(_mm512_mask_reduce_or_epi32(static_cast<__mmask16>(trailing), v));
                set = (named & trailing) != 0 ? one : 0;
                met = 0;
                full = i + last + 1 + WordWatch::kMaxWord;
                fresh = true;
            }
        }
        const bool ahead = n - i >= 32;
        if (take == 16) {
            i += 16;
            if (n - i < 16) break;
            v = after;
        } else {
            i += take;
            if ((stopped & (1u << take)) != 0) {
                // The run takes the character that stopped it, then this
                // goes on.
                wait = 1;
                break;
            }
            if (n - i < 16) break;
            v = ahead ? _mm512_permutex2var_epi32(
                            v, _mm512_add_epi32(lanesFrom0, _mm512_set1_epi32(static_cast<int>(take))), after)
                      : infoOf16(p + i);
        }
        after = n - i >= 32 ? infoOf16(p + i + 16) : _mm512_setzero_si512();
    }
    w = {word, set, met, full, fresh, wait, line};
    return i;
}

// utf8ExtraOf, sixteen code points at a time.
TALLIX_WIDE_TARGET std::uint64_t utf8ExtraWide(const CodePoint* p, std::size_t n) {
    const __m512i one = _mm512_set1_epi32(0x7F);
    const __m512i two = _mm512_set1_epi32(0x7FF);
    const __m512i three = _mm512_set1_epi32(0xFFFF);
    const __m512i count = _mm512_set1_epi32(1);
    std::uint64_t extra = 0;
    std::size_t k = 0;
    while (n - k >= 16) {
        // At most 3 a lane and step: 2^20 steps stay well inside 32 bits.
        const std::size_t end = k + std::min<std::size_t>((n - k) & ~std::size_t{15}, std::size_t{16} << 20);
        __m512i sum = _mm512_setzero_si512();
        for (; k < end; k += 16) {
            const __m512i c = _mm512_loadu_si512(p + k);
            sum = _mm512_mask_add_epi32(sum, _mm512_cmpgt_epi32_mask(c, one), sum, count);
            sum = _mm512_mask_add_epi32(sum, _mm512_cmpgt_epi32_mask(c, two), sum, count);
            sum = _mm512_mask_add_epi32(sum, _mm512_cmpgt_epi32_mask(c, three), sum, count);
        }
        extra += static_cast<std::uint32_t>(_mm512_reduce_add_epi32(sum));
    }
    return extra + utf8ExtraOf(p + k, n - k);
}
}  // namespace tallix::check

#endif
