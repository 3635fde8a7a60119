#include "scan/utf8_bulk.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "cpu/kernels.hpp"
#include "scan/utf8_block.hpp"

#if TALLIX_CPU_X86
#include <immintrin.h>
#endif

namespace tallix::scan::detail {

namespace {

#if TALLIX_CPU_X86

#define TALLIX_INLINE TALLIX_TARGET_SSE2 inline __attribute__((always_inline))

// One block decoded at every byte as if a sequence started there, in 16-bit
// lanes (bytes 0..7 in lo, 8..15 in hi); only the lanes of `starts` count.
struct Lanes {
    __m128i lo, hi;
    unsigned starts;
    unsigned length;  // 16 up to 18: a sequence may run past the block
};

enum class Kind { Ascii, Decoded, Stuck };

// Classifies and, unless the block is ASCII or stuck, decodes the block at p.
TALLIX_INLINE Kind decodeBlock(const unsigned char* p, __m128i& bytes, Lanes& out) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    bytes = b;
    const auto bits = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    const unsigned high = bits(b);  // bytes 80..FF
    if (high == 0) return Kind::Ascii;

    const __m128i n1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i n2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    // Unsigned v >= x, lane by lane.
    const auto atLeast = [](__m128i v, unsigned char x) {
        return _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(x))), v);
    };
    const auto continuation = [](__m128i v) {
        return _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                              _mm_set1_epi8(static_cast<char>(0x80)));
    };
    const __m128i lead2plus = atLeast(b, 0xC2);
    const __m128i lead3plus = atLeast(b, 0xE0);
    const unsigned cont = bits(continuation(b));
    const unsigned ge2 = bits(lead2plus);
    const unsigned lead3 = bits(lead3plus);
    const unsigned lead2 = ge2 & ~lead3;

    // C0, C1 and F0..FF are for the scalar step.
    if ((high & ~cont & ~ge2) | bits(atLeast(b, 0xF0))) return Kind::Stuck;
    // Every lead is followed by its continuation bytes, and every
    // continuation byte of the block belongs to a lead before it.
    if ((lead2 | lead3) & ~bits(continuation(n1))) return Kind::Stuck;
    if (lead3 & ~bits(continuation(n2))) return Kind::Stuck;
    if (cont != ((((lead2 | lead3) << 1) | (lead3 << 2)) & 0xFFFF)) return Kind::Stuck;
    // E0 80..9F is overlong; ED A0..BF would be a surrogate.
    const unsigned next1A0 = bits(atLeast(n1, 0xA0));
    const unsigned e0 = bits(_mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(0xE0))));
    const unsigned ed = bits(_mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(0xED))));
    if ((e0 & ~next1A0) | (ed & next1A0)) return Kind::Stuck;

    const __m128i zero = _mm_setzero_si128();
    const __m128i m3 = lead3plus;
    const __m128i m2 = _mm_andnot_si128(lead3plus, lead2plus);
    const __m128i low6 = _mm_set1_epi16(0x3F);
    const auto lanes = [&](__m128i vb, __m128i v1, __m128i v2, __m128i k2, __m128i k3) {
        const __m128i one = _mm_and_si128(v1, low6);
        const __m128i two = _mm_and_si128(v2, low6);
        const __m128i as2 = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(vb, _mm_set1_epi16(0x1F)), 6), one);
        const __m128i as3 = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(vb, 12), _mm_slli_epi16(one, 6)), two);
        const __m128i as1 = _mm_andnot_si128(_mm_or_si128(k2, k3), vb);
        return _mm_or_si128(as1, _mm_or_si128(_mm_and_si128(k2, as2), _mm_and_si128(k3, as3)));
    };
    out.lo = lanes(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(n1, zero), _mm_unpacklo_epi8(n2, zero),
                   _mm_unpacklo_epi8(m2, m2), _mm_unpacklo_epi8(m3, m3));
    out.hi = lanes(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(n1, zero), _mm_unpackhi_epi8(n2, zero),
                   _mm_unpackhi_epi8(m2, m2), _mm_unpackhi_epi8(m3, m3));
    out.starts = ~cont & 0xFFFF;
    out.length = 16 + ((lead3 >> 15) & 1 ? 2 : ((lead3 >> 14) | (lead2 >> 15)) & 1);
    return Kind::Decoded;
}

// Writes 8 16-bit lanes as 8 code points.
TALLIX_INLINE void store8(CodePoint* out, __m128i v) {
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(v, zero));
}

TALLIX_INLINE void storeAscii(CodePoint* out, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    store8(out, _mm_unpacklo_epi8(b, zero));
    store8(out + 8, _mm_unpackhi_epi8(b, zero));
}

TALLIX_TARGET_SSE2 Bulk bulkSse2(const unsigned char* p, std::size_t n, CodePoint* out) {
    std::size_t i = 0, k = 0;
    while (n - i >= kBulkView) {
        __m128i bytes;
        Lanes lanes;
        const Kind kind = decodeBlock(p + i, bytes, lanes);
        if (kind == Kind::Stuck) {
            // Four-byte sequences, or damage: one sequence at a time.
            std::size_t used, count;
            if (!decodeBlockScalar(p + i, out + k, used, count)) return {i, k, true};
            i += used;
            k += count;
            continue;
        }
        if (kind == Kind::Ascii) {
            storeAscii(out + k, bytes);
            k += 16;
            i += 16;
            continue;
        }
        alignas(16) std::uint16_t units[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(units), lanes.lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(units + 8), lanes.hi);
        for (unsigned s = lanes.starts; s != 0; s &= s - 1) out[k++] = units[std::countr_zero(s)];
        i += lanes.length;
    }
    return {i, k, false};
}

// For each set of 16-bit lanes (a byte mask), the byte shuffle that moves
// those lanes to the front in order.
struct CompactTable {
    alignas(16) unsigned char shuffle[256][16];
};

constexpr CompactTable makeCompactTable() {
    CompactTable t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if ((m >> lane) & 1) {
                t.shuffle[m][k++] = static_cast<unsigned char>(2 * lane);
                t.shuffle[m][k++] = static_cast<unsigned char>(2 * lane + 1);
            }
        }
        while (k < 16) t.shuffle[m][k++] = 0x80;
    }
    return t;
}

constexpr CompactTable kCompact = makeCompactTable();

#define TALLIX_AVX2 TALLIX_TARGET_AVX2

TALLIX_AVX2 inline __attribute__((always_inline)) __m256i load32(const unsigned char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

TALLIX_AVX2 inline __attribute__((always_inline)) std::uint64_t bits32(__m256i m) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
}

// Unsigned v >= x, lane by lane.
TALLIX_AVX2 inline __attribute__((always_inline)) __m256i atLeast32(__m256i v, unsigned char x) {
    return _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(static_cast<char>(x))), v);
}

TALLIX_AVX2 inline __attribute__((always_inline)) __m256i continuation32(__m256i v) {
    return _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xC0))),
                             _mm256_set1_epi8(static_cast<char>(0x80)));
}

// The shuffles that compact two groups of eight lanes, one per 128-bit half.
TALLIX_AVX2 inline __attribute__((always_inline)) __m256i shuffleFor(unsigned lowGroup, unsigned highGroup) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kCompact.shuffle[lowGroup]))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(kCompact.shuffle[highGroup])), 1);
}

// Writes eight 16-bit lanes as eight code points.
TALLIX_AVX2 inline __attribute__((always_inline)) void widen8(__m128i lanes, CodePoint* to) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_cvtepu16_epi32(lanes));
}

// Two-byte sequences decoded at every lane: (b & 1F) << 6 | (next & 3F).
TALLIX_AVX2 inline __attribute__((always_inline)) __m256i as2(__m256i vb, __m256i v1) {
    return _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(vb, _mm256_set1_epi16(0x1F)), 6),
                           _mm256_and_si256(v1, _mm256_set1_epi16(0x3F)));
}

// Three-byte sequences decoded at every lane.
TALLIX_AVX2 inline __attribute__((always_inline)) __m256i as3(__m256i vb, __m256i v1, __m256i v2) {
    const __m256i low6 = _mm256_set1_epi16(0x3F);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(vb, 12), _mm256_slli_epi16(_mm256_and_si256(v1, low6), 6)),
                           _mm256_and_si256(v2, low6));
}

// The same method as decodeBlock, 32 bytes at a time (34 in view): false
// for a block that needs the scalar step.
TALLIX_AVX2 inline __attribute__((always_inline)) bool avx2Block(const unsigned char* p, CodePoint* out,
                                                                 std::size_t& used, std::size_t& written) {
    const __m256i zero = _mm256_setzero_si256();
    constexpr std::size_t i = 0;
    std::size_t k = 0;
    {
        const __m256i b = load32(p + i);
        const std::uint64_t high = bits32(b);
        if (high == 0) {
            for (int q = 0; q < 4; ++q) {
                const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i + 8 * q));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 8 * q), _mm256_cvtepu8_epi32(eight));
            }
            used = written = 32;
            return true;
        }
        const __m256i n1 = load32(p + i + 1);
        const __m256i lead2plus = atLeast32(b, 0xC2);
        const __m256i lead3plus = atLeast32(b, 0xE0);
        const std::uint64_t cont = bits32(continuation32(b));
        const std::uint64_t ge2 = bits32(lead2plus);
        const std::uint64_t lead3 = bits32(lead3plus);
        const std::uint64_t lead2 = ge2 & ~lead3;
        if ((high & ~cont & ~ge2) | bits32(atLeast32(b, 0xF0))) return false;
        if ((lead2 | lead3) & ~bits32(continuation32(n1))) return false;
        if (cont != ((((lead2 | lead3) << 1) | (lead3 << 2)) & 0xFFFFFFFF)) return false;

        // Lanes of 16 bits: lo holds bytes 0..7 and 16..23, hi 8..15 and 24..31.
        const __m256i m2 = _mm256_andnot_si256(lead3plus, lead2plus);
        const __m256i bLo = _mm256_unpacklo_epi8(b, zero), bHi = _mm256_unpackhi_epi8(b, zero);
        const __m256i n1Lo = _mm256_unpacklo_epi8(n1, zero), n1Hi = _mm256_unpackhi_epi8(n1, zero);
        __m256i lo = _mm256_blendv_epi8(bLo, as2(bLo, n1Lo), _mm256_unpacklo_epi8(m2, m2));
        __m256i hi = _mm256_blendv_epi8(bHi, as2(bHi, n1Hi), _mm256_unpackhi_epi8(m2, m2));
        if (lead3 != 0) {
            const __m256i n2 = load32(p + i + 2);
            if (lead3 & ~bits32(continuation32(n2))) return false;
            // E0 80..9F is overlong; ED A0..BF would be a surrogate.
            const std::uint64_t next1A0 = bits32(atLeast32(n1, 0xA0));
            const std::uint64_t e0 = bits32(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(0xE0))));
            const std::uint64_t ed = bits32(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(0xED))));
            if ((e0 & ~next1A0) | (ed & next1A0)) return false;
            const __m256i n2Lo = _mm256_unpacklo_epi8(n2, zero), n2Hi = _mm256_unpackhi_epi8(n2, zero);
            lo = _mm256_blendv_epi8(lo, as3(bLo, n1Lo, n2Lo), _mm256_unpacklo_epi8(lead3plus, lead3plus));
            hi = _mm256_blendv_epi8(hi, as3(bHi, n1Hi, n2Hi), _mm256_unpackhi_epi8(lead3plus, lead3plus));
        }

        const auto starts = static_cast<std::uint32_t>(~cont);
        const unsigned g0 = starts & 0xFF, g1 = (starts >> 8) & 0xFF, g2 = (starts >> 16) & 0xFF, g3 = starts >> 24;
        const __m256i cLo = _mm256_shuffle_epi8(lo, shuffleFor(g0, g2));
        const __m256i cHi = _mm256_shuffle_epi8(hi, shuffleFor(g1, g3));
        widen8(_mm256_castsi256_si128(cLo), out + k);
        k += static_cast<std::size_t>(__builtin_popcount(g0));
        widen8(_mm256_castsi256_si128(cHi), out + k);
        k += static_cast<std::size_t>(__builtin_popcount(g1));
        widen8(_mm256_extracti128_si256(cLo, 1), out + k);
        k += static_cast<std::size_t>(__builtin_popcount(g2));
        widen8(_mm256_extracti128_si256(cHi, 1), out + k);
        k += static_cast<std::size_t>(__builtin_popcount(g3));
        // A sequence starting in the last two bytes ends past the block.
        used = 32 + ((lead3 >> 31) & 1 ? 2 : ((lead3 >> 30) | (lead2 >> 31)) & 1);
        written = k;
        return true;
    }
}

// For each set of 32-bit lanes of eight, the lane order that moves them to
// the front.
struct PermuteTable {
    alignas(32) std::uint32_t lanes[256][8];
};

constexpr PermuteTable makePermuteTable() {
    PermuteTable t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if ((m >> lane) & 1) t.lanes[m][k++] = lane;
        }
        while (k < 8) t.lanes[m][k++] = 0;
    }
    return t;
}

constexpr PermuteTable kPermute = makePermuteTable();

// Unsigned v >= x, lane by lane.
TALLIX_AVX2 inline __attribute__((always_inline)) unsigned atLeast16(__m128i v, unsigned char x) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(x))), v)));
}

TALLIX_AVX2 inline __attribute__((always_inline)) unsigned equal16(__m128i v, unsigned char x) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(x)))));
}

TALLIX_AVX2 inline __attribute__((always_inline)) unsigned continuation16(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
        _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))), _mm_set1_epi8(static_cast<char>(0x80)))));
}

// Eight bytes at q as eight 32-bit lanes.
TALLIX_AVX2 inline __attribute__((always_inline)) __m256i widenBytes(const unsigned char* q) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
}

// A byte mask of eight lanes as 32-bit lane masks.
TALLIX_AVX2 inline __attribute__((always_inline)) __m256i laneMask(unsigned bits) {
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), bit), bit);
}

// One 16-byte block of sequences of any length, one to four bytes (19 in
// view): validated with byte masks, decoded in 32-bit lanes. False for a
// block with an error, which the scalar step then finds.
TALLIX_AVX2 inline __attribute__((always_inline)) bool avx2Block4(const unsigned char* p, CodePoint* out,
                                                                  std::size_t& used, std::size_t& written) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i n1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i n2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    const __m128i n3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(b));
    const unsigned cont = continuation16(b);
    const unsigned ge2 = atLeast16(b, 0xC2), ge3 = atLeast16(b, 0xE0), ge4 = atLeast16(b, 0xF0);
    if ((high & ~cont & ~ge2) | atLeast16(b, 0xF5)) return false;
    const unsigned lead2 = ge2 & ~ge3, lead3 = ge3 & ~ge4, lead4 = ge4;
    if ((ge2 & ~continuation16(n1)) | (ge3 & ~continuation16(n2)) | (lead4 & ~continuation16(n3))) return false;
    const unsigned expected = (ge2 << 1) | (ge3 << 2) | (lead4 << 3);
    if (cont != (expected & 0xFFFF)) return false;
    // E0 80..9F and F0 80..8F are overlong, ED A0..BF a surrogate, F4 90..BF
    // above U+10FFFF.
    const unsigned a0 = atLeast16(n1, 0xA0), x90 = atLeast16(n1, 0x90);
    if ((equal16(b, 0xE0) & ~a0) | (equal16(b, 0xED) & a0) | (equal16(b, 0xF0) & ~x90) | (equal16(b, 0xF4) & x90)) {
        return false;
    }

    const __m256i low6 = _mm256_set1_epi32(0x3F);
    std::size_t k = 0;
    for (int half = 0; half < 2; ++half) {
        const unsigned char* q = p + 8 * half;
        const __m256i vb = widenBytes(q), v1 = _mm256_and_si256(widenBytes(q + 1), low6),
                      v2 = _mm256_and_si256(widenBytes(q + 2), low6), v3 = _mm256_and_si256(widenBytes(q + 3), low6);
        const __m256i as2 = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(vb, _mm256_set1_epi32(0x1F)), 6), v1);
        const __m256i as3 =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(vb, _mm256_set1_epi32(0x0F)), 12),
                                            _mm256_slli_epi32(v1, 6)),
                            v2);
        const __m256i as4 =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(vb, _mm256_set1_epi32(0x07)), 18),
                                            _mm256_slli_epi32(v1, 12)),
                            _mm256_or_si256(_mm256_slli_epi32(v2, 6), v3));
        const int shift = 8 * half;
        __m256i v = _mm256_blendv_epi8(vb, as2, laneMask((lead2 >> shift) & 0xFF));
        v = _mm256_blendv_epi8(v, as3, laneMask((lead3 >> shift) & 0xFF));
        v = _mm256_blendv_epi8(v, as4, laneMask((lead4 >> shift) & 0xFF));
        const unsigned starts = (~cont >> shift) & 0xFF;
        const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPermute.lanes[starts]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permutevar8x32_epi32(v, order));
        k += static_cast<std::size_t>(__builtin_popcount(starts));
    }
    used = 16 + static_cast<std::size_t>(std::bit_width(expected >> 16));
    written = k;
    return true;
}

TALLIX_AVX2 Bulk bulkAvx2(const unsigned char* p, std::size_t n, CodePoint* out) {
    // Two scalar steps may follow a refused block: 16 + 3 + 19 in view.
    constexpr std::size_t kView = 38;
    std::size_t i = 0, k = 0;
    while (n - i >= kView) {
        std::size_t used, count;
        if (avx2Block(p + i, out + k, used, count)) {
            i += used;
            k += count;
            continue;
        }
        // Four-byte sequences, or damage: 16 bytes at a time.
        for (int half = 0; half < 2; ++half) {
            if (!avx2Block4(p + i, out + k, used, count) && !decodeBlockScalar(p + i, out + k, used, count)) {
                return {i, k, true};
            }
            i += used;
            k += count;
        }
    }
    // Let the 16-byte method take what is left, or tell where it is stuck.
    const Bulk rest = bulkSse2(p + i, n - i, out + k);
    return {i + rest.bytes, k + rest.count, rest.stuck};
}

TALLIX_AVX2 inline __attribute__((always_inline)) __m256i equal32(__m256i v, unsigned char x) {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(x)));
}

// What validation needs of the 32 bytes b at p (35 in view), as bit masks:
// the bytes that are damaged on their own (C0, C1, F5 and up, a lead
// without its continuation bytes, an overlong form, a surrogate, a code
// point past U+10FFFF), the continuation bytes, and the lead bytes of two,
// three and four bytes and up. The damage is found in vector lanes and read
// out once.
struct WindowMasks {
    std::uint64_t bad, cont, ge2, ge3, ge4;
};

TALLIX_AVX2 inline __attribute__((always_inline)) WindowMasks windowMasks(const unsigned char* p, __m256i b) {
    const __m256i n1 = load32(p + 1);
    const __m256i cont = continuation32(b);
    const __m256i ge2 = atLeast32(b, 0xC2), ge3 = atLeast32(b, 0xE0), ge4 = atLeast32(b, 0xF0);
    __m256i bad = _mm256_or_si256(_mm256_andnot_si256(ge2, atLeast32(b, 0xC0)), atLeast32(b, 0xF5));
    bad = _mm256_or_si256(bad, _mm256_andnot_si256(continuation32(n1), ge2));
    bad = _mm256_or_si256(bad, _mm256_andnot_si256(continuation32(load32(p + 2)), ge3));
    bad = _mm256_or_si256(bad, _mm256_andnot_si256(continuation32(load32(p + 3)), ge4));
    // E0 80..9F and F0 80..8F are overlong, ED A0..BF a surrogate, F4 90..BF
    // above U+10FFFF.
    const __m256i a0 = atLeast32(n1, 0xA0), x90 = atLeast32(n1, 0x90);
    bad = _mm256_or_si256(bad, _mm256_andnot_si256(a0, equal32(b, 0xE0)));
    bad = _mm256_or_si256(bad, _mm256_and_si256(a0, equal32(b, 0xED)));
    bad = _mm256_or_si256(bad, _mm256_andnot_si256(x90, equal32(b, 0xF0)));
    bad = _mm256_or_si256(bad, _mm256_and_si256(x90, equal32(b, 0xF4)));
    return {bits32(bad), bits32(cont), bits32(ge2), bits32(ge3), bits32(ge4)};
}

// The continuation bytes the leads of a window want, from its first byte on
// (past the window too).
inline std::uint64_t wanted(std::uint64_t ge2, std::uint64_t ge3, std::uint64_t ge4) {
    return (ge2 << 1) | (ge3 << 2) | (ge4 << 3);
}

// Whether p[0..width) (width 16 or 32; 35 bytes in view), starting a
// sequence, is well-formed with the ends of the sequences that start in it:
// if so, the bytes they take and how many start there.
TALLIX_AVX2 inline __attribute__((always_inline)) bool validWindow(const unsigned char* p, std::size_t width,
                                                                   std::size_t& used, std::size_t& count) {
    const std::uint64_t in = (std::uint64_t{1} << width) - 1;
    const __m256i b = load32(p);
    if ((bits32(b) & in) == 0) {
        used = count = width;
        return true;
    }
    const WindowMasks m = windowMasks(p, b);
    const std::uint64_t expected = wanted(m.ge2 & in, m.ge3 & in, m.ge4 & in);
    if ((m.bad & in) != 0 || (m.cont & in) != (expected & in)) return false;
    used = width + static_cast<std::size_t>(std::bit_width(expected >> width));
    count = static_cast<std::size_t>(__builtin_popcountll(~m.cont & in));
    return true;
}

TALLIX_AVX2 Bulk validateAvx2(const unsigned char* p, std::size_t n) {
    constexpr std::size_t kView = 35;
    std::size_t i = 0, count = 0;
    // Windows of 32 bytes one after the other, whatever the sequences: the
    // continuation bytes a window begins with are those its predecessor's
    // leads want (`carry`), so no window waits for the length of the one
    // before.
    std::uint64_t carry = 0;
    while (n - i >= kView) {
        const __m256i b = load32(p + i);
        if ((bits32(b) | carry) == 0) {
            i += 32;
            count += 32;
            continue;
        }
        const WindowMasks m = windowMasks(p + i, b);
        const std::uint64_t expected = wanted(m.ge2, m.ge3, m.ge4);
        if (m.bad != 0 || m.cont != ((expected & 0xFFFFFFFF) | carry)) break;
        count += static_cast<std::size_t>(__builtin_popcountll(~m.cont & 0xFFFFFFFF));
        carry = expected >> 32;
        i += 32;
    }
    // The start of the first sequence not taken whole; from there a window
    // with damage is tried again by its first half, so a stop is at the
    // block that holds it.
    i += static_cast<std::size_t>(std::bit_width(carry));
    while (n - i >= kView) {
        std::size_t used, begun;
        if (validWindow(p + i, 32, used, begun) || validWindow(p + i, 16, used, begun)) {
            i += used;
            count += begun;
            continue;
        }
        return {i, count, true};
    }
    CodePoint rest[kView + kBulkBlock];
    const Bulk tail = decodeBulk(p + i, n - i, rest);
    return {i + tail.bytes, count + tail.count, tail.stuck};
}

#endif  // TALLIX_CPU_X86

using DecodeFn = Bulk (*)(const unsigned char* p, std::size_t n, CodePoint* out);

constexpr cpu::Impl<DecodeFn> kDecodeImpls[] = {
    {cpu::Level::Portable, bulkPortable},
#if TALLIX_CPU_X86
    {cpu::Level::Sse2, bulkSse2},
    {cpu::Level::Avx2, bulkAvx2},
#endif
};

cpu::Family<DecodeFn> decodeFamily("utf8-bulk", kDecodeImpls);

// Validation alone: without vectors, the decoder's kernel with its code
// points dropped.
Bulk validatePortable(const unsigned char* p, std::size_t n) {
    CodePoint dropped[kBulkPiece + kBulkBlock];
    std::size_t i = 0, count = 0;
    while (n - i >= kBulkView) {
        const Bulk piece = decodeFamily.get()(p + i, std::min(n - i, kBulkPiece), dropped);
        i += piece.bytes;
        count += piece.count;
        if (piece.stuck || piece.bytes == 0) return {i, count, piece.stuck};
    }
    return {i, count, false};
}

using ValidateFn = Bulk (*)(const unsigned char* p, std::size_t n);

constexpr cpu::Impl<ValidateFn> kValidateImpls[] = {
    {cpu::Level::Portable, validatePortable},
#if TALLIX_CPU_X86
    {cpu::Level::Avx2, validateAvx2},
#endif
};

cpu::Family<ValidateFn> validateFamily("utf8-validate", kValidateImpls);

}  // namespace

Bulk decodeBulk(const unsigned char* p, std::size_t n, CodePoint* out) { return decodeFamily.get()(p, n, out); }

Bulk validateBulk(const unsigned char* p, std::size_t n) { return validateFamily.get()(p, n); }

}  // namespace tallix::scan::detail
