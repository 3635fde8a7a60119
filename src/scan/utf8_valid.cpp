#include "scan/utf8_valid.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cpu/kernels.hpp"
#include "text/utf8.hpp"

#if TALLIX_CPU_X86
#include <immintrin.h>
#endif

namespace tallix::scan {
namespace detail {
namespace {

bool prefixPortable(const unsigned char* p, std::size_t n, std::size_t& taken) {
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        const text::Utf8Step step = text::decodeUtf8(p + i, n - i);
        if (step.kind == text::Utf8Step::Invalid) return false;
        if (step.kind == text::Utf8Step::CutOff) break;
        i += static_cast<std::size_t>(step.length);
    }
    taken = i;
    return true;
}

#if TALLIX_CPU_X86

// The vector kernel classifies every byte by three nibbles (the high and low
// nibbles of the byte before it and the high nibble of its own) looked up in
// tables whose entries are sets of the errors the nibble allows; a byte's
// errors are those all three allow. A pair of continuation bytes is an error
// unless two or three bytes back stands the lead of a three- or four-byte
// sequence, which wants it.
enum : std::uint8_t {
    kTooShort = 1 << 0,   // a lead not followed by a continuation byte
    kTooLong = 1 << 1,    // ASCII followed by a continuation byte
    kOverlong3 = 1 << 2,  // E0 80..9F
    kTooLarge = 1 << 3,   // F4 90..BF, F5..FF 90..BF
    kSurrogate = 1 << 4,  // ED A0..BF
    kOverlong2 = 1 << 5,  // C0, C1 with a continuation byte
    kHigh1000 = 1 << 6,   // F0 80..8F (overlong), F5..FF 80..8F (too large)
    kTwoConts = 1 << 7,   // a continuation byte after a continuation byte
};
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

TALLIX_TARGET_AVX2 inline __m256i table(std::uint8_t a0, std::uint8_t a1, std::uint8_t a2, std::uint8_t a3,
                                        std::uint8_t a4, std::uint8_t a5, std::uint8_t a6, std::uint8_t a7,
                                        std::uint8_t a8, std::uint8_t a9, std::uint8_t a10, std::uint8_t a11,
                                        std::uint8_t a12, std::uint8_t a13, std::uint8_t a14, std::uint8_t a15) {
    return _mm256_setr_epi8(
        static_cast<char>(a0), static_cast<char>(a1), static_cast<char>(a2), static_cast<char>(a3),
        static_cast<char>(a4), static_cast<char>(a5), static_cast<char>(a6), static_cast<char>(a7),
        static_cast<char>(a8), static_cast<char>(a9), static_cast<char>(a10), static_cast<char>(a11),
        static_cast<char>(a12), static_cast<char>(a13), static_cast<char>(a14), static_cast<char>(a15),
        static_cast<char>(a0), static_cast<char>(a1), static_cast<char>(a2), static_cast<char>(a3),
        static_cast<char>(a4), static_cast<char>(a5), static_cast<char>(a6), static_cast<char>(a7),
        static_cast<char>(a8), static_cast<char>(a9), static_cast<char>(a10), static_cast<char>(a11),
        static_cast<char>(a12), static_cast<char>(a13), static_cast<char>(a14), static_cast<char>(a15));
}

struct Tables {
    __m256i firstHigh, firstLow, secondHigh;
    __m256i nibble, third, fourth, top, limits;
};

TALLIX_TARGET_AVX2 inline Tables tables() {
    constexpr std::uint8_t a = kTooLong, c = kTwoConts;
    constexpr std::uint8_t l = kTooLarge | kHigh1000;
    constexpr std::uint8_t s = kTooShort;
    constexpr std::uint8_t cont8 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kHigh1000;
    constexpr std::uint8_t cont9 = kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge;
    constexpr std::uint8_t contAB = kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge;
    return {
        // The byte before, by its high nibble.
        table(a, a, a, a, a, a, a, a, c, c, c, c, kTooShort | kOverlong2, kTooShort,
              kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kHigh1000),
        // The byte before, by its low nibble.
        table(kCarry | kOverlong3 | kOverlong2 | kHigh1000, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge,
              kCarry | l, kCarry | l, kCarry | l, kCarry | l, kCarry | l, kCarry | l, kCarry | l, kCarry | l,
              kCarry | l | kSurrogate, kCarry | l, kCarry | l),
        // The byte itself, by its high nibble.
        table(s, s, s, s, s, s, s, s, cont8, cont9, contAB, contAB, s, s, s, s),
        _mm256_set1_epi8(0x0F),
        // Bytes from E0 and from F0 up, moved to 80 and up.
        _mm256_set1_epi8(0x60),
        _mm256_set1_epi8(0x70),
        _mm256_set1_epi8(static_cast<char>(0x80)),
        // The last three bytes from F0, E0 and C0 up begin a sequence they
        // do not hold.
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, static_cast<char>(0xEF), static_cast<char>(0xDF), static_cast<char>(0xBF)),
    };
}

TALLIX_TARGET_AVX2 inline __m256i highNibble(__m256i v, const Tables& t) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), t.nibble);
}

// The errors of the 32 bytes `in`, `prev` the 32 before them.
TALLIX_TARGET_AVX2 inline __m256i blockErrors(const Tables& t, __m256i in, __m256i prev) {
    const __m256i across = _mm256_permute2x128_si256(prev, in, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(in, across, 15);
    const __m256i prev2 = _mm256_alignr_epi8(in, across, 14);
    const __m256i prev3 = _mm256_alignr_epi8(in, across, 13);
    const __m256i errors =
        _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(t.firstHigh, highNibble(prev1, t)),
                                          _mm256_shuffle_epi8(t.firstLow, _mm256_and_si256(prev1, t.nibble))),
                         _mm256_shuffle_epi8(t.secondHigh, highNibble(in, t)));
    // 80 where the byte is the third or fourth of a sequence.
    const __m256i wanted =
        _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(prev2, t.third), _mm256_subs_epu8(prev3, t.fourth)), t.top);
    return _mm256_xor_si256(errors, wanted);
}

TALLIX_TARGET_AVX2 inline __m256i load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Takes the next 32 bytes: their errors, and whether they end inside a
// sequence (an error unless more than ASCII follows).
TALLIX_TARGET_AVX2 inline __attribute__((always_inline)) void takeBlock(const Tables& t, __m256i in, __m256i& prev,
                                                                        __m256i& open, __m256i& errors) {
    if (_mm256_movemask_epi8(in) == 0) {
        errors = _mm256_or_si256(errors, open);
        open = _mm256_setzero_si256();
    } else {
        errors = _mm256_or_si256(errors, blockErrors(t, in, prev));
        open = _mm256_subs_epu8(in, t.limits);
    }
    prev = in;
}

TALLIX_TARGET_AVX2 bool prefixAvx2(const unsigned char* p, std::size_t n, std::size_t& taken) {
    // A sequence the bytes end inside is left for the next chunk.
    std::size_t cut = n;
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned b = p[n - back];
        if (b < 0x80) break;
        if (b >= 0xC0) {
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (length > back) cut = n - back;
            break;
        }
    }
    taken = cut;
    Tables t = tables();
    // Kept in registers, or read from the stack: left to itself, the
    // compiler makes its constants again in every block, a fifth of the work.
    __asm__(""
            : "+x"(t.firstHigh), "+x"(t.firstLow), "+x"(t.secondHigh), "+x"(t.nibble), "+x"(t.third), "+x"(t.fourth),
              "+x"(t.top), "+x"(t.limits));
    __m256i prev = _mm256_setzero_si256();
    __m256i open = _mm256_setzero_si256();
    __m256i errors = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; cut - i >= 64; i += 64) {
        const __m256i a = load(p + i);
        const __m256i b = load(p + i + 32);
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
            errors = _mm256_or_si256(errors, open);
            open = _mm256_setzero_si256();
            prev = b;
            continue;
        }
        takeBlock(t, a, prev, open, errors);
        takeBlock(t, b, prev, open, errors);
        if (!_mm256_testz_si256(errors, errors)) return false;
    }
    for (; cut - i >= 32; i += 32) takeBlock(t, load(p + i), prev, open, errors);
    if (i < cut) {
        // The last bytes, followed by ASCII.
        alignas(32) unsigned char last[32] = {};
        std::memcpy(last, p + i, cut - i);
        takeBlock(t, load(last), prev, open, errors);
    }
    errors = _mm256_or_si256(errors, open);
    return _mm256_testz_si256(errors, errors) != 0;
}

#endif  // TALLIX_CPU_X86

using PrefixFn = bool (*)(const unsigned char* p, std::size_t n, std::size_t& taken);

constexpr cpu::Impl<PrefixFn> kPrefixImpls[] = {
    {cpu::Level::Portable, prefixPortable},
#if TALLIX_CPU_X86
    {cpu::Level::Avx2, prefixAvx2},
#endif
};

cpu::Family<PrefixFn> prefixFamily("utf8-check", kPrefixImpls);

}  // namespace

bool validPrefix(const unsigned char* p, std::size_t n, std::size_t& taken) { return prefixFamily.get()(p, n, taken); }

}  // namespace detail

bool Utf8Validator::feed(const unsigned char* p, std::size_t n) {
    if (bad_) return false;
    if (heldSize_ > 0) {
        // End the sequence the last chunk began.
        unsigned char seq[4];
        std::memcpy(seq, held_, heldSize_);
        const std::size_t more = std::min(n, 4 - heldSize_);
        std::memcpy(seq + heldSize_, p, more);
        const text::Utf8Step step = text::decodeUtf8(seq, heldSize_ + more);
        if (step.kind == text::Utf8Step::Invalid) return !(bad_ = true);
        if (step.kind == text::Utf8Step::CutOff) {
            std::memcpy(held_ + heldSize_, p, more);
            heldSize_ += more;
            return true;
        }
        const std::size_t used = static_cast<std::size_t>(step.length) - heldSize_;
        p += used;
        n -= used;
        heldSize_ = 0;
    }
    std::size_t taken = 0;
    if (!detail::validPrefix(p, n, taken)) return !(bad_ = true);
    heldSize_ = n - taken;
    std::memcpy(held_, p + taken, heldSize_);
    return true;
}

}  // namespace tallix::scan
