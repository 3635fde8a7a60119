// UTF-32 bulk kernels: four units at a time, each checked to be a scalar
// value (at most U+10FFFF, no surrogate).
#include <cstdint>

#include "cpu/kernels.hpp"
#include "scan/wide_bulk.hpp"

#if TALLIX_CPU_X86
#include <emmintrin.h>
#endif

namespace tallix::scan::detail {

namespace {

// Turns UTF-32 bytes of either order into code points, stopping before the first unit that is not
// a scalar value. decodeBulk32 calls the kernel that decodeFamily supplies. The SSE2 kernel hands
// its remainder to portable32, so both stop at the same unit.
template <bool Big>
WideBulk portable32(const unsigned char* p, std::size_t n, CodePoint* out) {
    std::size_t i = 0, k = 0;
    for (; n - i >= 4; i += 4, ++k) {
        const unsigned char* q = p + i;
        const std::uint32_t v =
            Big ? (std::uint32_t{q[0]} << 24) | (std::uint32_t{q[1]} << 16) | (std::uint32_t{q[2]} << 8) | q[3]
                : (std::uint32_t{q[3]} << 24) | (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[1]} << 8) | q[0];
        // The mask drops the low 11 bits, so D800..DFFF all become D800, while E000 stays E000.
        if (v > 0x10FFFF || (v & 0xFFFFF800) == 0xD800) break;
        out[k] = static_cast<CodePoint>(v);
    }
    return {i, k};
}

#if TALLIX_CPU_X86
template <bool Big>
TALLIX_TARGET_SSE2 WideBulk sse2_32(const unsigned char* p, std::size_t n, CodePoint* out) {
    std::size_t i = 0, k = 0;
    while (n - i >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if constexpr (Big) {
            // Bytes 00 01 F6 00 load as 0x00F60100; inner swaps the middle bytes, giving
            // 0x0001F600.
            const __m128i outer = _mm_or_si128(_mm_slli_epi32(v, 24), _mm_srli_epi32(v, 24));
            const __m128i inner = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 8), _mm_set1_epi32(0x00FF0000)),
                                               _mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0x0000FF00)));
            v = _mm_or_si128(outer, inner);
        }
        // The compare is signed; shifting first keeps units from 0x80000000 up from passing as
        // negative. 0x10FFFF gives 0x10 and passes, 0x110000 gives 0x11.
        const __m128i tooLarge = _mm_cmpgt_epi32(_mm_srli_epi32(v, 16), _mm_set1_epi32(0x10));
        const __m128i surrogate =
            _mm_cmpeq_epi32(_mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFFFFF800))), _mm_set1_epi32(0xD800));
        if (_mm_movemask_epi8(_mm_or_si128(tooLarge, surrogate)) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
        i += 16;
        k += 4;
    }
    // After a refused group, this still takes the good units before the bad one.
    const WideBulk rest = portable32<Big>(p + i, n - i, out + k);
    return {i + rest.bytes, k + rest.count};
}
#endif

constexpr cpu::Impl<WideDecode> kDecodeImpls[] = {
    {cpu::Level::Portable, eitherOrder<portable32<false>, portable32<true>>},
#if TALLIX_CPU_X86
    {cpu::Level::Sse2, eitherOrder<sse2_32<false>, sse2_32<true>>},
#endif
};

cpu::Family<WideDecode> decodeFamily("utf32-bulk", kDecodeImpls);

}  // namespace

// If four or more bytes remain untaken, the next unit is invalid.
WideBulk decodeBulk32(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out) {
    return decodeFamily.get()(p, n, bigEndian, out);
}

}  // namespace tallix::scan::detail
