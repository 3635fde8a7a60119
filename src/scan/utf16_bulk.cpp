// UTF-16 bulk kernels: eight units at a time while no surrogate is among
// them, the scalar step through blocks that hold one.
#include <cstdint>

#include "cpu/kernels.hpp"
#include "scan/wide_bulk.hpp"

#if TALLIX_CPU_X86
#include <emmintrin.h>
#endif

namespace tallix::scan::detail {

namespace {

template <bool Big>
inline std::uint32_t unitAt(const unsigned char* p) {
    return Big ? (std::uint32_t{p[0]} << 8) | p[1] : (std::uint32_t{p[1]} << 8) | p[0];
}

// The sequence at p with `avail` bytes in view: its length in bytes, or 0
// when it is ill-formed or does not fit.
template <bool Big>
inline unsigned step16(const unsigned char* p, std::size_t avail, CodePoint* c) {
    if (avail < 2) return 0;
    const std::uint32_t u = unitAt<Big>(p);
    if ((u & 0xF800) != 0xD800) {
        *c = static_cast<CodePoint>(u);
        return 2;
    }
    if (u >= 0xDC00 || avail < 4) return 0;
    const std::uint32_t v = unitAt<Big>(p + 2);
    if ((v & 0xFC00) != 0xDC00) return 0;
    *c = static_cast<CodePoint>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
    return 4;
}

template <bool Big>
WideBulk portable16(const unsigned char* p, std::size_t n, CodePoint* out) {
    std::size_t i = 0, k = 0;
    while (const unsigned len = step16<Big>(p + i, n - i, out + k)) {
        i += len;
        ++k;
    }
    return {i, k};
}

#if TALLIX_CPU_X86
template <bool Big>
TALLIX_TARGET_SSE2 WideBulk sse2_16(const unsigned char* p, std::size_t n, CodePoint* out) {
    std::size_t i = 0, k = 0;
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if constexpr (Big) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        const __m128i surrogate = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))),
                                                  _mm_set1_epi16(static_cast<short>(0xD800)));
        if (_mm_movemask_epi8(surrogate) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi16(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), _mm_unpackhi_epi16(v, zero));
            i += 16;
            k += 8;
            continue;
        }
        // Surrogates in the block: step through it (a pair may end past it).
        for (const std::size_t end = i + 16; i < end; ++k) {
            const unsigned len = step16<Big>(p + i, n - i, out + k);
            if (len == 0) return {i, k};
            i += len;
        }
    }
    const WideBulk rest = portable16<Big>(p + i, n - i, out + k);
    return {i + rest.bytes, k + rest.count};
}
#endif

constexpr cpu::Impl<WideDecode> kDecodeImpls[] = {
    {cpu::Level::Portable, eitherOrder<portable16<false>, portable16<true>>},
#if TALLIX_CPU_X86
    {cpu::Level::Sse2, eitherOrder<sse2_16<false>, sse2_16<true>>},
#endif
};

cpu::Family<WideDecode> decodeFamily("utf16-bulk", kDecodeImpls);

}  // namespace

WideBulk decodeBulk16(const unsigned char* p, std::size_t n, bool bigEndian, CodePoint* out) {
    return decodeFamily.get()(p, n, bigEndian, out);
}

}  // namespace tallix::scan::detail
