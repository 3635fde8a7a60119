#include "check/checker.hpp"

#include <algorithm>
#include <cstring>

#include "base/code_point.hpp"
#include "measure/kind.hpp"
#include "text/utf8.hpp"
#include "ucd/range.hpp"
#include "ucd/registry.hpp"
#include "ucd/single.hpp"
#include "ucd/tables/check.inc"
#include "ucd/tables/variants.inc"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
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
#endif

namespace tallix::check {
namespace {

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
    for (; k < n; ++k) extra += Checker::utf8Extra(p[k]);
    return extra;
}

namespace tables = ucd::check::tables;

// The flag bits of the generated table.
enum : std::uint16_t {
    kBidi = 1,
    kInvisible = 2,
    kControl = 4,
    kNonchar = 8,
    kUnassigned = 16,
    kPrivate = 32,
    kWord = 64,
    kPictographic = 128,
    kSkeleton = 256,
    kWide = 512,
    kZeroWidth = 1024,
    kUnprintable = 2048,
    kBlank = 4096,
    // What the plain run asks of a character besides, added to the table
    // here (kInfoByPoint): an ASCII letter or digit, a word character above
    // ASCII that does not look like ASCII, a control without a class.
    kAsciiWord = 8192,
    kUnlike = 16384,
    kLoneControl = 32768
};

// Characters with a class of their own.
constexpr std::uint16_t kShown = kBidi | kInvisible | kControl | kNonchar | kUnassigned | kPrivate;

using Set = std::array<std::uint64_t, 4>;

Set setOf(std::uint16_t id) {
    const std::uint64_t* w = tables::kScriptSets + std::size_t{id} * 4;
    return {w[0], w[1], w[2], w[3]};
}

void intersect(Set& a, const Set& b) {
    for (std::size_t i = 0; i < 4; ++i) a[i] &= b[i];
}

bool isEmpty(const Set& s) { return (s[0] | s[1] | s[2] | s[3]) == 0; }

bool meets(const Set& a, const Set& b, const Set& c) {
    for (std::size_t i = 0; i < 4; ++i) {
        if ((a[i] & b[i] & c[i]) != 0) return true;
    }
    return false;
}

constexpr ucd::LabelSet kScripts{tables::kScriptPool, tables::kScriptStart};

std::uint16_t scriptBit(std::string_view name) { return static_cast<std::uint16_t>(kScripts.find(name)); }

// Scripts whose writing uses ZERO WIDTH JOINER and NON-JOINER between
// letters: the cursive scripts and the scripts of India and its neighbours.
constexpr std::string_view kJoinerScripts[] = {
    "Arab", "Syrc", "Mand", "Mani", "Mong", "Nkoo", "Phag", "Phlp", "Rohg", "Sogd", "Ougr", "Chrs", "Adlm",
    "Deva", "Beng", "Guru", "Gujr", "Orya", "Taml", "Telu", "Knda", "Mlym", "Sinh", "Tibt", "Mymr", "Khmr",
    "Bali", "Java", "Sund", "Tirh", "Shrd", "Sidd", "Modi", "Takr", "Khoj", "Sind", "Gran", "Newa", "Dogr",
    "Gonm", "Gong", "Nand", "Kthi", "Brah", "Kawi", "Limb", "Lepc", "Cakm", "Mtei", "Tglg", "Bugi", "Mahj",
};

bool isVariationSelector(CodePoint c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x180B && c <= 0x180D) ||
           c == 0x180F;
}

bool isTag(CodePoint c) { return c >= 0xE0020 && c <= 0xE007F; }

bool hasSequence(CodePoint base, CodePoint selector) {
    const std::uint64_t key = static_cast<std::uint64_t>(base) << 21 | static_cast<std::uint64_t>(selector);
    return std::binary_search(std::begin(ucd::variants::tables::kSequences),
                              std::end(ucd::variants::tables::kSequences), key);
}

// The ASCII look-alike of a word character above ASCII, or "".
std::string_view asciiSkeleton(CodePoint c) {
    const auto* begin = std::begin(tables::kSkeletonCodePoints);
    const auto* end = std::end(tables::kSkeletonCodePoints);
    const auto* it = std::lower_bound(begin, end, static_cast<std::uint32_t>(c));
    if (it == end || *it != static_cast<std::uint32_t>(c)) return {};
    const auto i = static_cast<std::size_t>(it - begin);
    return std::string_view(tables::kSkeletonPool + tables::kSkeletonStart[i],
                            static_cast<std::size_t>(tables::kSkeletonStart[i + 1] - tables::kSkeletonStart[i]));
}

static_assert(tables::kBlock == static_cast<std::int32_t>(detail::kBlock));

}  // namespace

namespace detail {
// The flags and script set of each code point of each block, side by side:
// one load where the generated tables take two.
constexpr auto kInfoByPoint = [] {
    std::array<std::uint32_t, std::size(tables::kStage2)> info{};
    for (std::size_t k = 0; k < info.size(); ++k) {
        const std::size_t id = tables::kStage2[k];
        const std::uint32_t flags = tables::kInfoFlags[id];
        info[k] = flags | std::uint32_t{tables::kInfoSet[id]} << 16;
        // What the plain run of the checker asks of each character: an
        // ASCII letter or digit, a word character above ASCII that does not
        // look like ASCII, and the controls without a class of their own.
        if (k < 0x80 && (flags & kWord) != 0) info[k] |= kAsciiWord;
        if (k >= 0x80 && (flags & (kWord | kSkeleton)) == kWord) info[k] |= kUnlike;
        if (k < 0x20 && (flags & kControl) == 0) info[k] |= kLoneControl;
    }
    return info;
}();
// Per block of code points: where its entries start in kInfoByPoint, less
// its first code point (modulo 2^32), so that a code point plus its block's
// entry is its index there.
constexpr auto kInfoStart = [] {
    std::array<std::uint32_t, std::size(tables::kStage1)> start{};
    for (std::size_t b = 0; b < start.size(); ++b) {
        // Block 0 is ASCII and no other: kInfoByPoint adds to it by index.
        if ((tables::kStage1[b] == 0) != (b == 0)) throw "the ASCII block is shared";
        start[b] = static_cast<std::uint32_t>((tables::kStage1[b] - b) * kBlock);
    }
    return start;
}();
const Tables kTables{kInfoStart.data(), kInfoByPoint.data()};
}  // namespace detail

namespace {
using detail::kInfoByPoint;
using detail::kInfoStart;

// The open word of a plain run, as the run keeps it: kRunOpen and the
// table entries of its characters ORed together (of which kRunKinds count),
// its first script set (0 for any), a set it has met besides, and the i at
// which it reaches Checker::kMaxWord characters. Then what the vector run
// tells the run besides: `fresh` when it started a word, and `wait`, the
// code points to take one at a time before it is worth asking it again.
struct WordRun {
    std::uint32_t word;
    std::uint32_t set;
    std::uint32_t met;
    std::size_t full;
    bool fresh;
    std::size_t wait;
};
constexpr std::uint32_t kRunOpen = 1;
constexpr std::uint32_t kRunKinds = kAsciiWord | kSkeleton | kUnlike;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TALLIX_CHECK_WIDE 1
#define TALLIX_WIDE_TARGET __attribute__((target("avx512f")))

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
        if ((kinds & kAsciiWord) != 0 && (kinds & kSkeleton) != 0) break;
        const unsigned others = breaks & lanes;
        if (word != 0 && i + std::min(take, static_cast<unsigned>(__builtin_ctz(others | 0x10000))) > full) break;
        if (others == 0) {
            // One word throughout.
            if (word == 0) {
                word = kRunOpen;
                set = one;
                met = 0;
                full = i + Checker::kMaxWord;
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
                full = i + last + 1 + Checker::kMaxWord;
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
    w = {word, set, met, full, fresh, wait};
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

bool hasWide() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}
#else
#define TALLIX_CHECK_WIDE 0
#endif
}  // namespace

std::string reasonText(const Finding& f) {
    switch (f.reason) {
    case Reason::None: return {};
    case Reason::StillOpen: return "still open at end of line";
    case Reason::Confusable: {
        std::string s = "confusable with '";
        s.append(f.skeleton).push_back('\'');
        return s;
    }
    case Reason::MixedScript: return "mixed scripts in one word";
    case Reason::NoSequence: return "not part of a valid sequence";
    case Reason::Blank: return "shows as a space";
    case Reason::NotNfc: return "not in NFC from here";
    case Reason::NfcCut:
        return "NFC not checked from here: a segment longer than " +
               std::to_string(measure::NormalizationCheck::kSegmentLimit) + " code points";
    }
    return {};
}

Checker::Checker(CheckConfig config, FindingSink& sink)
    : classes_(config.classes), allow_(std::move(config.allow)), contexts_(config.contexts), sink_(sink) {
#if TALLIX_CHECK_WIDE
    static const bool kWide = hasWide();
    wide_ = config.vectors && kWide;
#endif
    for (std::string_view s : kJoinerScripts) {
        const std::uint16_t b = scriptBit(s);
        joinerScripts_[b / 64] |= std::uint64_t{1} << (b % 64);
    }
    latin_ = scriptBit("Latn");
    latinSet_ = info('a').set;
    confusable_ = (classes_ & bit(Class::Confusable)) != 0;
    plainAbove_ = (classes_ & bit(Class::Nonascii)) == 0;
    hani_ = scriptBit("Hani");
    bidi_.reserve(kMaxBidiDepth);
    nfc_ = (classes_ & bit(Class::Nfc)) != 0;
    if (nfc_) places_.resize(kNfcKept);
}

void Checker::begin(std::string_view encoding, std::uint64_t start) {
    begin(encoding.starts_with("UTF-16") ? 2u : encoding.starts_with("UTF-32") ? 4u : 1u, start);
}

void Checker::begin(unsigned unitWidth, std::uint64_t start) {
    unitShift_ = unitWidth == 4 ? 2 : unitWidth == 2 ? 1 : 0;
    asciiUnit_ = 1u << unitShift_;
    state_ = 0;
    line_ = 1;
    index_ = 0;
    lineStart_ = 0;
    start_ = start;
    extra_ = 0;
    nuls_ = {};
    sync();
    prev_ = {0, 0};
    prevCp_ = 0;
    bidi_.clear();
    nfcDone_ = false;
    releasedEnd_ = 0;
    if (nfc_) state_ |= kNfcOpen;
}

void Checker::end() {
    if (nfc_) {
        const auto answers = norm_.finish();
        if (!nfcDone_) nfcFound(answers[static_cast<std::size_t>(measure::Form::NFC)]);
    }
    sync();
    lineEnd();
    release(false);
    while (!queue_.empty()) release(true);
    state_ = 0;
}

bool Checker::allowed(CodePoint c) const {
    return std::any_of(allow_.begin(), allow_.end(), [c](const AllowRange& r) { return c >= r.lo && c <= r.hi; });
}

void Checker::feedBlock(const CodePoint* p, std::size_t n) {
    const auto printable = [](CodePoint c) { return static_cast<std::uint32_t>(c - 0x20) < 0x5F; };
    std::size_t i = 0;
    while (i < n) {
        if (state_ == 0) {
            // The run of printable ASCII from i, eight at a time first.
            std::size_t j = i;
            while (j + 8 <= n) {
                bool all = true;
                for (std::size_t k = 0; k < 8; ++k) all &= printable(p[j + k]);
                if (!all) break;
                j += 8;
            }
            while (j < n && printable(p[j])) ++j;
            if (j > i) {
                moveOver(p, i, j);
                i = j;
                if (i == n) break;
            }
        }
        if ((state_ & ~kWordOpen) == 0 && plainAbove_ && confusable_ &&
            ((state_ & kWordOpen) == 0 || (!wordGivenUp_ && !wordEmptied_))) {
            i = plainRun(p, i, n, true);
            if (i == n) break;
        } else if (state_ == kQueued && plainAbove_ && confusable_) {
            // Findings wait for the rest of their line's cut: the characters
            // up to where the next cut is due change nothing else.
            const std::size_t end = i + static_cast<std::size_t>(std::min<std::uint64_t>(n - i, untilDue()));
            i = plainRun(p, i, end, false);
            state_ |= kQueued;
            sync();
            buildDue(false);
            release(false);
            if (i == n) break;
        }
        feed(p[i]);
        ++i;
    }
}

void Checker::feedAscii(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        if (state_ == 0) {
            // The printable run from i. A byte below 0x80 is printable when
            // adding 0x60 sets its high bit and adding 1 does not; no carry
            // crosses into the next byte.
            constexpr std::uint64_t kHigh = 0x8080808080808080u;
            std::size_t j = i;
            for (; n - j >= 8; j += 8) {
                std::uint64_t w;
                std::memcpy(&w, p + j, 8);
                if (((w + 0x6060606060606060u) & ~(w + 0x0101010101010101u) & kHigh) != kHigh) break;
            }
            while (j < n && static_cast<unsigned>(p[j] - 0x20) < 0x5F) ++j;
            if (j > i) {
                moveOver(p, i, j);
                i = j;
                if (i == n) break;
            }
        }
        if (state_ == 0) {
            // A line end or a control, by itself.
            feed(static_cast<CodePoint>(p[i]));
            ++i;
            continue;
        }
        // With something pending, as code points, a short piece at a time.
        CodePoint cps[64];
        const std::size_t m = std::min(n - i, std::size(cps));
        for (std::size_t k = 0; k < m; ++k) cps[k] = static_cast<CodePoint>(p[i + k]);
        feedBlock(cps, m);
        i += m;
    }
}

std::size_t Checker::plainRun(const CodePoint* p, std::size_t i, std::size_t n, bool lines) {
    switch (unitShift_) {
    case 0: return plainRunIn<0>(p, i, n, lines);
    case 1: return plainRunIn<1>(p, i, n, lines);
    default: return plainRunIn<2>(p, i, n, lines);
    }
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
    const std::uint64_t shift = index_ - i;  // p[k] has index k + shift
    // The open word as a WordRun keeps it. A word of ASCII alone is
    // followed here but is not open for feed, which finds it again by
    // looking back.
    constexpr std::uint32_t kAbove = kSkeleton | kUnlike;
    constexpr std::uint32_t kVerdict = kAsciiWord | kSkeleton;  // ASCII beside look-alikes only
    std::uint32_t word = 0;
    std::uint32_t set = wordSet_;
    std::uint32_t met = 0;  // a set the word has met since the run began
    // Where the open word reaches kMaxWord characters, as i counts.
    std::size_t full = wordStart_.index - shift + kMaxWord;
    const std::uint32_t latin = latinSet_;
    if ((state_ & kWordOpen) != 0) {
        word = kRunOpen | (wordAscii_ ? kAsciiWord : 0) | (wordLookAlike_ ? kSkeleton : kUnlike);
    } else {
        // The ASCII letters and digits right before start a word; past
        // kMaxWord of them it stops at its first character above ASCII.
        const std::uint64_t index = index_;
        std::uint64_t before = 0;
        bool letter = false;
        while (before < index - lineStart_ && before < kMaxWord) {
            const auto b = static_cast<CodePoint>(ring_[(index - 1 - before) % kRing]);
            if (b >= 0x80 || kAsciiKind[static_cast<std::size_t>(b)] == kBreak) break;
            letter = letter || b > '9';
            ++before;
        }
        if (before > 0) {
            word = kRunOpen | kAsciiWord;
            set = letter ? latin : 0;
            full = i - before + kMaxWord;
            wordSplit_ = false;
        }
    }
    bool emoji = false;  // the run stops after a pictograph whose sequence may go on
    // Where to try sixteen at a time next: at once, then as the vector run
    // says when it stops.
    std::size_t wideAt = wide_ ? i : SIZE_MAX;
    for (; i < n; ++i) {
#if TALLIX_CHECK_WIDE
        if (i >= wideAt) [[unlikely]] {
            WordRun w{word, set, met, full, false, 16};
            i = wideRun(p, i, n, w);
            word = w.word;
            set = w.set;
            met = w.met;
            full = w.full;
            if (w.fresh) wordSplit_ = false;
            if (i == n) break;
            wideAt = i + w.wait;
        }
#endif
        const auto c = static_cast<std::uint32_t>(p[i]);
        const std::uint32_t v = infoBits(c);
        if ((v & (kClassFlags | kLoneControl)) != 0) [[unlikely]] {
            // A line feed ends the line where nothing waits for its end (no
            // finding, no open bidi control); a tab is a character like a
            // space. A pictograph of no class ends a word, and what may carry
            // an emoji sequence on after it is for feed. Anything else too.
            const bool feed = c == '\n' && lines && bidi_.empty();
            const bool picture = (v & (kClassFlags | kWordFlag)) == kPictographicFlag;
            if (!feed && !picture && c != '\t') break;
            if (word != 0) {
                if ((word & kRunKinds) == kVerdict) break;
                word = 0;
            }
            if (feed) {
                ++line_;
                lineStart_ = i + shift + 1;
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
        } else if ((v & kWordFlag) != 0) {
            const std::uint32_t other = v >> 16;
            if (word == 0) {
                word = kRunOpen | v;
                set = other;
                met = 0;
                full = i + kMaxWord;
                wordSplit_ = false;
            } else {
                if (i >= full && ((word | v) & kAbove) != 0) break;
                if (other != set) [[unlikely]] {
                    if (other != 0 && other != met) {
                        const std::uint32_t m = meet(set, other);
                        if (m == kNoSet) break;
                        // Meeting the same set again changes nothing.
                        if (other != m) met = other;
                        set = m;
                    }
                }
                word |= v;
            }
        } else if (word != 0) {
            if ((word & kRunKinds) == kVerdict) break;
            word = 0;
        }
    }
    // The window of the line gets what the run took, the last kRing of it.
    moveOver(p, from, i);
    // Bytes beyond one unit each of what the run took.
    std::uint64_t extra = extra_;
    if constexpr (Shift == 0) {
#if TALLIX_CHECK_WIDE
        extra += wide_ ? utf8ExtraWide(p + from, i - from) : utf8ExtraOf(p + from, i - from);
#else
        extra += utf8ExtraOf(p + from, i - from);
#endif
    } else if constexpr (Shift == 1) {
        for (std::size_t k = from; k < i; ++k) extra += static_cast<std::uint32_t>(p[k]) > 0xFFFF ? 2u : 0u;
    }
    const std::uint64_t index = i + shift;
    // A word of ASCII alone is found again by looking back.
    if ((word & kAbove) == 0) word = 0;
    state_ = (word != 0 ? kWordOpen : 0) | (emoji ? kEmoji : 0);
    if (word != 0) {
        const std::uint64_t first = full - kMaxWord + shift;
        std::uint64_t wide = 0;  // bytes of the word beyond one unit each
        std::uint32_t above = 0;
        for (std::uint64_t k = first; k < index; ++k) {
            const auto c = static_cast<CodePoint>(ring_[k % kRing]);
            wide += extraBytes(c);
            above += c >= 0x80 ? 1 : 0;
        }
        wordStart_ = {line_, first - lineStart_ + 1, start_ + first * asciiUnit_ + extra - wide, first};
        wordLen_ = static_cast<std::uint32_t>(index - first);
        wordNonAscii_ = above;
    }
    wordAscii_ = (word & kAsciiWord) != 0;
    wordLookAlike_ = (word & kUnlike) == 0;
    wordSet_ = static_cast<std::uint16_t>(set);
    wordGivenUp_ = false;
    wordEmptied_ = false;
    index_ = index;
    extra_ = extra;
    return i;
}

std::uint64_t Checker::untilDue() const {
    const std::uint64_t column = index_ - lineStart_;
    for (std::size_t k = firstUnbuilt_; k < queue_.size(); ++k) {
        const Entry& e = queue_[k];
        if (e.built) continue;
        // buildDue makes its cut once the line reaches this column.
        const std::uint64_t due = e.f.pos.column + kContextSide + 1;
        return due > column ? due - column : 0;
    }
    return UINT64_MAX;
}

std::uint32_t Checker::meet(std::uint32_t set, std::uint32_t other) {
    // What wordSet does while the word keeps a script in common.
    if (set == 0) return other;
    Set common = wordSplit_ ? set_ : setOf(static_cast<std::uint16_t>(set));
    intersect(common, setOf(static_cast<std::uint16_t>(other)));
    if (isEmpty(common)) return kNoSet;
    set_ = common;
    wordSplit_ = true;
    return set;
}

void Checker::nfcStep(CodePoint c) {
    const Position p = where();
    places_[p.index % kNfcKept] = {p, c};
    const measure::Position at{1, p.index + 1};
    if (c < 0x80) {
        norm_.ascii(c, at);
    } else {
        norm_.next(c, measure::kindOf(c), at);
    }
    const measure::FormAnswer& a = norm_.answer(measure::Form::NFC);
    if (a.verdict != measure::Verdict::Yes) nfcFound(a);
}

bool Checker::nfcWaits(const Position& p) const {
    if ((state_ & kNfcOpen) == 0) return false;
    const std::optional<measure::Position> from = norm_.pendingFrom(measure::Form::NFC);
    return from && p.index + 1 >= from->column;
}

void Checker::nfcFound(const measure::FormAnswer& a) {
    if (a.verdict == measure::Verdict::Yes) return;
    nfcDone_ = true;
    state_ &= ~kNfcOpen;
    const Place& place = places_[(a.at.column - 1) % kNfcKept];
    // Once per character: one reported under another class stays so,
    // whether it is still held or already handed on. Findings wait for the
    // answer (nfcWaits); only a queue forced out when full can have handed
    // on one after this place, and then the nfc finding is left out rather
    // than written out of order.
    if (place.pos.byte < releasedEnd_) return;
    for (const Entry& e : queue_) {
        if (e.f.pos.byte == place.pos.byte) return;
    }
    const Reason reason = a.verdict == measure::Verdict::No ? Reason::NotNfc : Reason::NfcCut;
    if (report(place.cp, bit(Class::Nfc), reason, place.pos) == 0 || queue_.empty()) return;
    // Into input order among the findings still held.
    std::size_t k = queue_.size() - 1;
    while (k > 0 && queue_[k - 1].f.pos.byte > place.pos.byte) {
        std::swap(queue_[k - 1], queue_[k]);
        --k;
    }
    // Held with a word's findings when it sits among them.
    queue_[k].blocked = k + 1 < queue_.size() ? queue_[k + 1].blocked : queue_[k].blocked;
    firstUnbuilt_ = std::min(firstUnbuilt_, k);
}

void Checker::slow(CodePoint c) {
    // Every control comes this way, never by the shortcuts.
    if (c == 0) ++nuls_[index_ & 3];
    if ((state_ & kNfcOpen) != 0) nfcStep(c);
    sync();
    const Position p{line_, column_ + 1, byte_, index_};
    ring_[index_ % kRing] = static_cast<char32_t>(c);
    ++index_;
    extra_ += extraBytes(c);
    byte_ = start_ + index_ * asciiUnit_ + extra_;
    if (c >= 0x80 && (state_ & ~(kWordOpen | kQueued)) == 0 && (classes_ & bit(Class::Nonascii)) == 0) {
        const Info inf = info(c);
        if ((inf.flags & (kShown | kPictographic)) == 0) {
            // A character above ASCII with no class of its own: only words
            // need it.
            ++column_;
            if ((inf.flags & kWord) != 0) {
                if ((classes_ & bit(Class::Confusable)) != 0) wordChar(c, inf, p);
            } else if ((state_ & kWordOpen) != 0) {
                wordEnd();
            }
            if ((state_ & kQueued) != 0) {
                buildDue(false);
                release(false);
            }
            return;
        }
    }
    const bool afterCR = (state_ & kAfterCR) != 0;
    state_ &= ~kAfterCR;
    if (c == '\n' || c == '\r') {
        if (c == '\n' && afterCR) {
            // CR LF ends one line: the next one starts after the LF.
            lineStart_ = index_;
            return;
        }
        lineEnd();
        if (c == '\r') state_ |= kAfterCR;
        return;
    }
    ++column_;
    // The character before it on the line (the inline paths do not note it).
    prevCp_ = column_ > 1 ? at(column_ - 1) : 0;
    prev_ = column_ > 1 ? info(prevCp_) : Info{0, 0};
    const Info inf = info(c);
    if ((state_ & kPendingJoiner) != 0) settleJoiner(&inf);

    const bool emojiBefore = (state_ & kEmoji) != 0;
    const bool emojiNow = (inf.flags & kPictographic) != 0 ||
                          (emojiBefore && (c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) || isTag(c) || c == 0x20E3));
    const bool confusable = (classes_ & bit(Class::Confusable)) != 0;

    if (c == 0x200C || c == 0x200D) {
        // Decided by the character that follows.
        if ((state_ & kWordOpen) != 0) wordEnd();
        joiner_ = {c, p, prev_, emojiBefore};
        state_ |= kPendingJoiner;
    } else {
        ClassSet mask = 0;
        Reason reason = Reason::None;
        if ((inf.flags & kBidi) != 0) mask |= bit(Class::Bidi);
        if ((inf.flags & kInvisible) != 0) {
            bool fits = false;
            if (isVariationSelector(c)) {
                fits = hasSequence(prevCp_, c) || (c >= 0xE0100 && (prev_.flags & kWord) != 0 && prev_.set != 0 &&
                                                   ((setOf(prev_.set)[hani_ / 64] >> (hani_ % 64)) & 1) != 0);
                if (!fits) reason = Reason::NoSequence;
            } else if (isTag(c)) {
                const bool afterTag = prevCp_ >= 0xE0020 && prevCp_ <= 0xE007E;
                fits = emojiBefore && (c == 0xE007F ? afterTag : (afterTag || prevCp_ == 0x1F3F4));
                if (!fits) reason = Reason::NoSequence;
            } else if ((inf.flags & kBlank) != 0) {
                reason = Reason::Blank;
            }
            if (!fits) mask |= bit(Class::Invisible);
        }
        if ((inf.flags & kControl) != 0) mask |= bit(Class::Control);
        if ((inf.flags & kNonchar) != 0) mask |= bit(Class::Nonchar);
        if ((inf.flags & kUnassigned) != 0) mask |= bit(Class::Unassigned);
        if ((inf.flags & kPrivate) != 0) mask |= bit(Class::Private);
        if (c == 0xFEFF) mask |= bit(Class::Bom);
        if (c >= 0x80) mask |= bit(Class::Nonascii);

        if ((inf.flags & kWord) != 0) {
            if (c < 0x80) {
                if ((state_ & kWordOpen) != 0) {
                    ++wordLen_;
                    wordAscii_ = true;
                    if (c > '9') wordSet(c, inf.set, p);
                    if (!wordGivenUp_ && wordLen_ > kMaxWord) wordGiveUp();
                }
            } else if (confusable) {
                wordChar(c, inf, p);
            }
        } else if ((state_ & kWordOpen) != 0) {
            wordEnd();
        }

        const bool opener = c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E || (c >= 0x2066 && c <= 0x2068);
        const std::uint64_t seq = mask != 0 ? report(c, mask, reason, p, opener && bidi_.size() < kMaxBidiDepth) : 0;
        if ((inf.flags & kBidi) != 0) {
            if (opener) {
                if (bidi_.size() < kMaxBidiDepth) bidi_.push_back({c >= 0x2066, seq});
            } else if (c == 0x202C) {
                if (!bidi_.empty() && !bidi_.back().isolate) {
                    closeBidi(bidi_.back().seq);
                    bidi_.pop_back();
                }
            } else if (c == 0x2069) {
                const auto it = std::find_if(bidi_.rbegin(), bidi_.rend(), [](const Open& o) { return o.isolate; });
                if (it != bidi_.rend()) {
                    const auto keep = static_cast<std::size_t>(bidi_.rend() - it) - 1;
                    for (std::size_t i = keep; i < bidi_.size(); ++i) closeBidi(bidi_[i].seq);
                    bidi_.resize(keep);
                }
            }
        }
    }

    prev_ = inf;
    prevCp_ = c;
    if (emojiNow) {
        state_ |= kEmoji;
    } else {
        state_ &= ~kEmoji;
    }
    if ((state_ & kQueued) != 0) {
        buildDue(false);
        release(false);
    }
}

void Checker::closeBidi(std::uint64_t seq) {
    if (seq == 0) return;
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
        if (it->seq == seq) {
            it->waitBidi = false;
            return;
        }
    }
}

void Checker::lineEnd() {
    if ((state_ & kPendingJoiner) != 0) settleJoiner(nullptr);
    if ((state_ & kWordOpen) != 0) wordEnd();
    for (const Open& o : bidi_) {
        if (o.seq == 0) continue;
        for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
            if (it->seq == o.seq) {
                it->waitBidi = false;
                if (it->f.reason == Reason::None) it->f.reason = Reason::StillOpen;
                break;
            }
        }
    }
    bidi_.clear();
    if ((state_ & kQueued) != 0) {
        buildDue(true);
        release(false);
    }
    ++line_;
    column_ = 0;
    lineStart_ = index_;
    prev_ = {0, 0};
    prevCp_ = '\n';
    state_ &= ~kEmoji;
}

void Checker::settleJoiner(const Info* next) {
    state_ &= ~kPendingJoiner;
    const Joiner& j = joiner_;
    bool fits = false;
    if (next != nullptr) {
        if (j.cp == 0x200D && j.emoji && (next->flags & kPictographic) != 0) {
            fits = true;
        } else if ((j.prev.flags & kWord) != 0 && (next->flags & kWord) != 0) {
            fits = meets(setOf(j.prev.set), setOf(next->set), joinerScripts_);
        }
    }
    const ClassSet mask = (fits ? 0 : bit(Class::Invisible)) | bit(Class::Nonascii);
    report(j.cp, mask, fits ? Reason::None : Reason::NoSequence, j.pos);
}

void Checker::wordChar(CodePoint c, const Info& inf, const Position& p) {
    if ((state_ & kWordOpen) == 0) {
        // The ASCII letters and digits before it belong to the word.
        state_ |= kWordOpen;
        std::uint64_t before = 0;
        bool letter = false;
        while (before <= kMaxWord && before + 1 < column_) {
            const CodePoint b = at(column_ - 1 - before);
            if (b >= 0x80 || kAsciiKind[static_cast<std::size_t>(b)] == kBreak) break;
            letter = letter || b > '9';
            ++before;
        }
        wordAscii_ = before > 0;
        wordLen_ = static_cast<std::uint32_t>(before);
        wordStart_ = {p.line, column_ - before, p.byte - before * asciiUnit_, p.index - before};
        wordNonAscii_ = 0;
        wordLookAlike_ = true;
        wordGivenUp_ = wordLen_ > kMaxWord;
        wordEmptied_ = false;
        wordSplit_ = false;
        wordSet_ = letter ? latinSet_ : 0;
    }
    ++wordLen_;
    ++wordNonAscii_;
    wordLookAlike_ = wordLookAlike_ && (inf.flags & kSkeleton) != 0;
    if (inf.set != 0 && inf.set != wordSet_) wordSet(c, inf.set, p);
    if (!wordGivenUp_ && wordLen_ > kMaxWord) wordGiveUp();
}

void Checker::wordSet(CodePoint c, std::uint16_t set, const Position& p) {
    if (set == 0 || set == wordSet_ || wordEmptied_) return;
    if (wordSet_ == 0) {
        wordSet_ = set;
        return;
    }
    if (!wordSplit_) {
        wordSplit_ = true;
        set_ = setOf(wordSet_);
    }
    intersect(set_, setOf(set));
    if (!isEmpty(set_)) return;
    wordEmptied_ = true;
    emptierAscii_ = c < 0x80;
    emptierPos_ = p;
    emptierCp_ = c;
    if (wordGivenUp_ && !emptierAscii_ && !taken(c)) report(c, bit(Class::Confusable), Reason::MixedScript, p);
}

bool Checker::taken(CodePoint c) const {
    return (info(c).flags & kInvisible) != 0 && (classes_ & bit(Class::Invisible)) != 0;
}

void Checker::wordGiveUp() {
    // Too long to wait for: the mixed-script verdict now, and nothing held.
    std::vector<Finding> decided;
    if (wordEmptied_ && !emptierAscii_ && !taken(emptierCp_)) {
        decided.push_back({emptierCp_, Class::Confusable, Reason::MixedScript, {}, emptierPos_, {}, {}});
    }
    wordGivenUp_ = true;
    merge(decided);
}

void Checker::wordEnd() {
    state_ &= ~kWordOpen;
    if (wordGivenUp_) return;
    const bool lookAlikes = wordAscii_ && wordNonAscii_ > 0 && wordLookAlike_;
    if (!lookAlikes && !wordEmptied_) {
        merge({});
        return;
    }
    // Walk the word's characters in the ring for their positions.
    std::vector<Finding> decided;
    Position q = wordStart_;
    const std::uint64_t last = wordStart_.column + wordLen_ - 1;
    for (std::uint64_t col = wordStart_.column; col <= last; ++col) {
        const CodePoint c = at(col);
        q.column = col;
        if (c >= 0x80) {
            if (lookAlikes) {
                decided.push_back({c, Class::Confusable, Reason::Confusable, asciiSkeleton(c), q, {}, {}});
            } else if (emptierAscii_ ? !taken(c) : q.byte == emptierPos_.byte) {
                if (!taken(c)) decided.push_back({c, Class::Confusable, Reason::MixedScript, {}, q, {}, {}});
                break;
            }
        }
        q.byte += asciiUnit_ + extraBytes(c);
        ++q.index;
    }
    merge(decided);
}

void Checker::merge(const std::vector<Finding>& decided) {
    // The blocked entries are the last ones of the queue.
    std::size_t first = queue_.size();
    while (first > 0 && queue_[first - 1].blocked) --first;
    if (decided.empty()) {
        // Nothing new: the held findings are in input order already.
        if (first == queue_.size()) return;
        for (std::size_t i = first; i < queue_.size(); ++i) queue_[i].blocked = false;
        firstUnbuilt_ = std::min(firstUnbuilt_, first);
        buildDue(false);
        release(false);
        return;
    }
    for (const Finding& d : decided) {
        if (!allow_.empty() && allowed(d.cp)) continue;
        bool replaced = false;
        for (std::size_t i = first; i < queue_.size(); ++i) {
            Entry& e = queue_[i];
            if (e.f.pos.byte == d.pos.byte) {
                --counts_[static_cast<std::size_t>(e.f.cls)];
                ++counts_[static_cast<std::size_t>(Class::Confusable)];
                e.f.cls = Class::Confusable;
                e.f.reason = d.reason;
                e.f.skeleton = d.skeleton;
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        Entry e;
        e.f = d;
        e.seq = ++seq_;
        e.built = !contexts_;
        e.blocked = true;
        ++counts_[static_cast<std::size_t>(Class::Confusable)];
        ++total_;
        queue_.push_back(std::move(e));
        state_ |= kQueued;
    }
    std::stable_sort(queue_.begin() + static_cast<std::ptrdiff_t>(first), queue_.end(),
                     [](const Entry& a, const Entry& b) { return a.f.pos.byte < b.f.pos.byte; });
    for (std::size_t i = first; i < queue_.size(); ++i) queue_[i].blocked = false;
    firstUnbuilt_ = std::min(firstUnbuilt_, first);
    if (!queue_.empty()) {
        buildDue(false);
        release(false);
    }
}

std::uint64_t Checker::report(CodePoint c, ClassSet mask, Reason reason, const Position& p, bool waitBidi) {
    mask &= classes_;
    if (mask == 0 || (!allow_.empty() && allowed(c))) return 0;
    const auto cls = static_cast<Class>(__builtin_ctz(mask));
    if (cls != Class::Invisible && (reason == Reason::NoSequence || reason == Reason::Blank)) reason = Reason::None;
    Entry e;
    e.f.cp = c;
    e.f.cls = cls;
    e.f.reason = reason;
    e.f.pos = p;
    e.seq = ++seq_;
    e.waitBidi = waitBidi && cls == Class::Bidi;
    e.blocked = (state_ & kWordOpen) != 0 && !wordGivenUp_;
    e.built = !contexts_;
    ++counts_[static_cast<std::size_t>(cls)];
    ++total_;
    queue_.push_back(std::move(e));
    state_ |= kQueued;
    if (queue_.size() > kMaxPending) {
        if ((state_ & kWordOpen) != 0 && !wordGivenUp_) wordGiveUp();
        release(true);
    }
    return seq_;
}

void Checker::buildDue(bool lineEnded) {
    std::size_t i = firstUnbuilt_;
    for (; i < queue_.size(); ++i) {
        Entry& e = queue_[i];
        if (e.built) continue;
        if (!lineEnded && e.f.pos.column + kContextSide >= column_) break;
        buildContext(e);
    }
    firstUnbuilt_ = i;
}

void Checker::buildContext(Entry& e) {
    e.built = true;
    const std::uint64_t col = e.f.pos.column;
    const std::uint64_t oldest = column_ >= kRing ? column_ - kRing + 1 : 1;
    if (e.f.pos.line != line_ || col < oldest || col > column_) {
        e.f.context.assign(1, '<');
        e.f.context.append(formatCodePoint(e.f.cp)).push_back('>');
        return;
    }
    const std::uint64_t lo = std::max(col > kContextSide ? col - kContextSide : 1, oldest);
    const std::uint64_t hi = std::min(column_, col + kContextSide);
    // Made in place, then copied once: at most kLabel bytes per code point.
    constexpr std::size_t kLabel = 10;  // "<U+10FFFF>"
    char ctx[6 + (2 * kContextSide + 1) * kLabel];
    char pad[3 + kContextSide * kLabel];
    std::size_t cn = 0;
    std::size_t pn = 0;
    if (lo > 1) {
        std::memcpy(ctx, "...", 3);
        std::memset(pad, ' ', 3);
        cn = pn = 3;
    }
    static constexpr char kSpaces[kLabel + 1] = "          ";
    for (std::uint64_t k = lo; k <= hi; ++k) {
        const CodePoint c = at(k);
        const auto u = static_cast<std::uint32_t>(c);
        // The controls of ASCII are unprintable in the table, the tab too.
        const std::uint32_t flags = infoBits(u);
        const bool escape = k == col || (u != '\t' && (flags & (kShown | kUnprintable)) != 0);
        std::size_t width;
        if (escape) {
            const std::size_t at = cn;
            ctx[cn++] = '<';
            cn = static_cast<std::size_t>(writeCodePoint(ctx + cn, c) - ctx);
            ctx[cn++] = '>';
            width = cn - at;
        } else if (u < 0x80) {
            ctx[cn++] = static_cast<char>(u);
            width = 1;
        } else {
            if (u < 0x800) {
                ctx[cn++] = static_cast<char>(0xC0 | (u >> 6));
            } else {
                if (u < 0x10000) {
                    ctx[cn++] = static_cast<char>(0xE0 | (u >> 12));
                } else {
                    ctx[cn++] = static_cast<char>(0xF0 | (u >> 18));
                    ctx[cn++] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
                }
                ctx[cn++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            }
            ctx[cn++] = static_cast<char>(0x80 | (u & 0x3F));
            width = (flags & kWide) != 0 ? 2 : (flags & kZeroWidth) != 0 ? 0 : 1;
        }
        if (k < col) {
            if (u == '\t') {
                pad[pn++] = '\t';
            } else {
                // Room for a whole label is there, whatever the width.
                std::memcpy(pad + pn, kSpaces, kLabel);
                pn += width;
            }
        }
    }
    if (hi < column_) {
        std::memcpy(ctx + cn, "...", 3);
        cn += 3;
    }
    e.f.context.assign(ctx, cn);
    e.f.caretPad.assign(pad, pn);
}

void Checker::release(bool force) {
    while (!queue_.empty()) {
        Entry& e = queue_.front();
        // A finding at or after the start of a segment whose NFC answer is
        // still to come waits for it: the nfc finding may belong before it.
        if (!force && nfcWaits(e.f.pos)) break;
        if (e.waitBidi || e.blocked || !e.built) {
            if (!force) break;
            force = false;
            if (!e.built) buildContext(e);
            e.waitBidi = false;
            e.blocked = false;
        }
        sink_.finding(e.f);
        releasedEnd_ = e.f.pos.byte + 1;
        queue_.pop_front();
        if (firstUnbuilt_ > 0) --firstUnbuilt_;
    }
    if (queue_.empty()) state_ &= ~kQueued;
}

}  // namespace tallix::check
