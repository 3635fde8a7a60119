// The plain run's AVX2 kernel: eight code points looked up at once, and
// taken where they plainly change no verdict. The same rules as the AVX-512
// kernel (see wideRun), eight lanes wide.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "check/kernels.hpp"
#include "check/words.hpp"
#include "ucd/check_table.hpp"

#if TALLIX_CHECK_WIDE
#include <immintrin.h>

namespace tallix::check {
namespace {

using namespace ucd::check::flags;
using ucd::check::kInfoByPoint;
using ucd::check::kInfoStart;

constexpr unsigned kLanes = 8;
constexpr unsigned kAll = (1u << kLanes) - 1;
constexpr unsigned kPast = 1u << kLanes;  // a stop past the window, for __builtin_ctz

// What stops a run: a class of its own, a pictograph, a control.
constexpr std::uint32_t kRunStops = kShown | kPictographic | kLoneControl;

// The table entries of the eight code points at q.
TALLIX_TARGET_AVX2 inline __m256i infoOf8(const CodePoint* q) {
    static_assert(ucd::check::kBlock == 128, "the lookup shifts by 7");
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    // Eight code points of the Basic Multilingual Plane: eight loads, which
    // on processors whose gathers are slow cost less than a gather.
    if (_mm256_testz_si256(c, _mm256_set1_epi32(~static_cast<int>(ucd::check::kBmp - 1)))) [[likely]] {
        const auto* bmp = reinterpret_cast<const int*>(ucd::check::kInfoBmp.data());
        __m128i lo = _mm_cvtsi32_si128(bmp[q[0]]);
        __m128i hi = _mm_cvtsi32_si128(bmp[q[4]]);
        lo = _mm_insert_epi32(lo, bmp[q[1]], 1);
        hi = _mm_insert_epi32(hi, bmp[q[5]], 1);
        lo = _mm_insert_epi32(lo, bmp[q[2]], 2);
        hi = _mm_insert_epi32(hi, bmp[q[6]], 2);
        lo = _mm_insert_epi32(lo, bmp[q[3]], 3);
        hi = _mm_insert_epi32(hi, bmp[q[7]], 3);
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    }
    // Beyond it: the block's entry, then the code point's.
    const auto* start = reinterpret_cast<const int*>(kInfoStart.data());
    const auto* info = reinterpret_cast<const int*>(kInfoByPoint.data());
    const __m256i at = _mm256_add_epi32(_mm256_i32gather_epi32(start, _mm256_srli_epi32(c, 7), 4), c);
    return _mm256_i32gather_epi32(info, at, 4);
}

// The lanes where x is not zero, as bits.
TALLIX_TARGET_AVX2 inline unsigned nonZero(__m256i x) {
    const __m256i zero = _mm256_cmpeq_epi32(x, _mm256_setzero_si256());
    return ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(zero))) & kAll;
}

// The lanes where x equals y, as bits.
TALLIX_TARGET_AVX2 inline unsigned equal(__m256i x, __m256i y) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(x, y))));
}

// The entries of v in the lanes of `mask`, ORed together.
TALLIX_TARGET_AVX2 inline std::uint32_t orOf(__m256i v, unsigned mask) {
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i picked = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(mask)), bits), bits);
    const __m256i x = _mm256_and_si256(v, picked);
    __m128i y = _mm_or_si128(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
    y = _mm_or_si128(y, _mm_shuffle_epi32(y, 0x4E));
    y = _mm_or_si128(y, _mm_shuffle_epi32(y, 0xB1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(y));
}

}  // namespace

TALLIX_TARGET_AVX2 std::size_t wideRunAvx2(const CodePoint* p, std::size_t i, std::size_t n, WordRun& w) {
    const __m256i stops = _mm256_set1_epi32(static_cast<int>(kRunStops));
    const __m256i wordBit = _mm256_set1_epi32(kWord);
    std::uint32_t word = w.word;
    std::uint32_t set = w.set;
    std::uint32_t met = w.met;
    std::size_t full = w.full;
    std::uint32_t line = w.line;
    bool fresh = false;
    std::size_t wait = kLanes;
    if (n - i < kLanes) {
        w.wait = wait;
        return i;
    }
    // The window at i, and the one after it looked up ahead (when there is
    // one), so that the lookups of the next window wait on nothing here.
    __m256i v = infoOf8(p + i);
    __m256i after = n - i >= 2 * kLanes ? infoOf8(p + i + kLanes) : _mm256_setzero_si256();
    for (;;) {
        const unsigned stopped = nonZero(_mm256_and_si256(v, stops));
        const unsigned words = nonZero(_mm256_and_si256(v, wordBit));
        const __m256i sets = _mm256_srli_epi32(v, 16);
        const unsigned named = words & nonZero(sets);
        // The one set of the window's word characters: the open word's, or
        // the first one named.
        std::uint32_t one = word != 0 ? set : 0;
        if (one == 0 && named != 0) {
            const __m256i lane = _mm256_set1_epi32(__builtin_ctz(named));
            one = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(_mm256_permutevar8x32_epi32(sets, lane)));
        }
        const unsigned other = named & ~equal(sets, _mm256_set1_epi32(static_cast<int>(one)));
        // The lanes to take: all eight, as a rule, or those before a stop,
        // and before the word that brings another set (the next window
        // starts with it).
        unsigned take = kLanes;
        const unsigned breaks = ~words & kAll;
        if ((stopped | other) != 0) [[unlikely]] {
            const auto firstStop = static_cast<unsigned>(__builtin_ctz(stopped | kPast));
            const auto firstOther = static_cast<unsigned>(__builtin_ctz(other | kPast));
            const unsigned before = breaks & ((1u << firstOther) - 1);
            take = std::min(firstStop, before == 0 ? 0u : 32u - static_cast<unsigned>(__builtin_clz(before)));
            if (take == 0) {
                if (firstStop == 0) wait = 1;
                break;
            }
        }
        const unsigned lanes = (1u << take) - 1;
        const unsigned inWords = words & lanes;
        const std::uint32_t kinds = orOf(v, inWords) | word;
        // Look-alikes beside ASCII, or with no other word above ASCII on
        // their line here (a word of them may read as an ASCII word).
        if ((kinds & kSkeleton) != 0 && ((kinds & kAsciiWord) != 0 || ((kinds | line) & kUnlike) == 0)) break;
        line |= kinds;
        const unsigned others = breaks & lanes;
        if (word != 0 && i + std::min(take, static_cast<unsigned>(__builtin_ctz(others | kPast))) > full) break;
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
                word = kRunOpen | orOf(v, trailing);
                set = (named & trailing) != 0 ? one : 0;
                met = 0;
                full = i + last + 1 + WordWatch::kMaxWord;
                fresh = true;
            }
        }
        if (take == kLanes) {
            i += kLanes;
            if (n - i < kLanes) break;
            v = after;
        } else {
            i += take;
            if ((stopped & (1u << take)) != 0) {
                // The run takes the character that stopped it, then this
                // goes on.
                wait = 1;
                break;
            }
            if (n - i < kLanes) break;
            v = infoOf8(p + i);
        }
        after = n - i >= 2 * kLanes ? infoOf8(p + i + kLanes) : _mm256_setzero_si256();
    }
    w = {word, set, met, full, fresh, wait, line};
    return i;
}

// utf8ExtraOf, eight code points at a time.
TALLIX_TARGET_AVX2 std::uint64_t utf8ExtraAvx2(const CodePoint* p, std::size_t n) {
    const __m256i one = _mm256_set1_epi32(0x7F);
    const __m256i two = _mm256_set1_epi32(0x7FF);
    const __m256i three = _mm256_set1_epi32(0xFFFF);
    std::uint64_t extra = 0;
    std::size_t k = 0;
    while (n - k >= kLanes) {
        // At most 3 a lane and step: 2^20 steps stay well inside 32 bits.
        const std::size_t end = k + std::min<std::size_t>((n - k) & ~std::size_t{kLanes - 1}, std::size_t{8} << 20);
        __m256i sum = _mm256_setzero_si256();
        for (; k < end; k += kLanes) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
            sum = _mm256_sub_epi32(sum, _mm256_cmpgt_epi32(c, one));
            sum = _mm256_sub_epi32(sum, _mm256_cmpgt_epi32(c, two));
            sum = _mm256_sub_epi32(sum, _mm256_cmpgt_epi32(c, three));
        }
        alignas(32) std::uint32_t lanes[kLanes];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
        for (const std::uint32_t l : lanes) extra += l;
    }
    return extra + utf8ExtraOf(p + k, n - k);
}

}  // namespace tallix::check

#endif
