#include "measure/measures.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "cpu/kernels.hpp"

#if TALLIX_CPU_X86
#include <emmintrin.h>
#endif

namespace tallix::measure {
namespace {

// The kinds of U+0000..U+007F, copied out of the two-stage table.
constexpr auto kAsciiKinds = [] {
    std::array<Kind, 128> out{};
    for (std::size_t c = 0; c < out.size(); ++c) out[c] = tables::kKinds[tables::kStage2[c]];
    return out;
}();

// Word breaking through a run of ASCII as a table: the ASCII characters
// fall in a few classes (same word-break class, same letter-or-number
// flag), and a step from a state of WordBreaker::asciiState() by a class
// gives the next state and the number of words it ends. Made by feeding
// the breaker itself, so the two cannot disagree.
struct AsciiWords {
    static_assert(WordBreaker::kAsciiStates * 16 * 4 <= 0x10000, "a step must fit in 16 bits");
    static constexpr int kClasses = 16;
    std::array<std::uint8_t, 128> classOf{};
    // Steps by state * kClasses + class: (next state * kClasses) << 2 |
    // words ended, so that a step is one read, one shift and one add.
    std::array<std::uint16_t, WordBreaker::kAsciiStates * kClasses> step{};
};

constexpr AsciiWords kAsciiWords = [] {
    AsciiWords t;
    std::array<Kind, AsciiWords::kClasses> reps{};
    int classes = 0;
    for (std::size_t c = 0; c < 128; ++c) {
        const Kind& k = kAsciiKinds[c];
        int found = 0;
        while (found < classes && (reps[found].wb != k.wb || reps[found].wordy != k.wordy)) ++found;
        if (found == classes) reps[classes++] = k;
        t.classOf[c] = static_cast<std::uint8_t>(found);
    }
    for (int s = 0; s < WordBreaker::kAsciiStates; ++s) {
        for (int k = 0; k < classes; ++k) {
            WordBreaker b;
            b.setAsciiState(static_cast<std::uint16_t>(s), 1);
            int ended = 0;
            b.next(reps[k], [&ended](std::uint64_t, bool wordy) { ended += wordy; });
            t.step[s * AsciiWords::kClasses + k] =
                static_cast<std::uint16_t>((b.asciiState() * AsciiWords::kClasses << 2) | ended);
        }
    }
    return t;
}();

// Per kind: the columns of a code point of a plain kind that starts its own
// cluster and is a boundary in every normalization form (break class
// Other, no Indic conjunct role, not pictographic, combining class 0,
// "yes" in every quick check, visible), else 0.
constexpr auto kPlainWidth = [] {
    std::array<std::uint8_t, std::size(tables::kKinds)> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Kind& k = tables::kKinds[i];
        const bool plain = k.gcb == tables::kGcbOther && k.incb == tables::kIncbNone && !k.extPict && k.ccc == 0 &&
                           k.qc == 0 && k.width != 0;
        out[i] = plain ? k.width : 0;
    }
    return out;
}();

// Runs of ASCII of at least this many bytes are measured in blocks.
constexpr std::size_t kBlockRun = 128;

// The ASCII characters a block tells apart, as bit masks over its 64 bytes
// (bit i for byte i).
struct AsciiMasks {
    std::uint64_t alpha = 0;      // A-Z a-z
    std::uint64_t digit = 0;      // 0-9
    std::uint64_t midLetter = 0;  // what may join two letters: : . '
    std::uint64_t midNum = 0;     // what may join two digits: , ; . '
    std::uint64_t under = 0;      // _
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t tab = 0;
    std::uint64_t visible = 0;  // one column: U+0020..U+007E
};

// The word-break classes and widths those masks stand for, checked against
// the tables: among ASCII only letters and digits make a word; letters,
// digits and the low line join one another; the middle characters join two
// letters or two digits; every other class breaks on both sides (a double
// quote joins only Hebrew letters). Every ASCII character is a grapheme
// boundary on both sides but CR before LF, and a boundary in every
// normalization form.
constexpr bool asciiMasksMatchTables() {
    using namespace tables;
    for (unsigned c = 0; c < 128; ++c) {
        const Kind& k = kAsciiKinds[c];
        const bool alpha = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        const bool digit = c >= '0' && c <= '9';
        const bool visible = c >= 0x20 && c != 0x7F;
        const bool midLetter = c == ':' || c == '.' || c == '\'';
        const bool midNum = c == ',' || c == ';' || c == '.' || c == '\'';
        if ((k.wb == kWbALetter) != alpha || (k.wb == kWbNumeric) != digit || k.wordy != (alpha || digit)) return false;
        if ((k.wb == kWbMidLetter || k.wb == kWbMidNumLet || k.wb == kWbSingleQuote) != midLetter) return false;
        if ((k.wb == kWbMidNum || k.wb == kWbMidNumLet || k.wb == kWbSingleQuote) != midNum) return false;
        if ((k.wb == kWbExtendNumLet) != (c == '_')) return false;
        const bool breaksBoth = k.wb == kWbOther || k.wb == kWbWSegSpace || k.wb == kWbCR || k.wb == kWbLF ||
                                k.wb == kWbNewline || k.wb == kWbDoubleQuote;
        if (!breaksBoth && !alpha && !digit && !midLetter && !midNum && c != '_') return false;
        if (k.width != (visible ? 1 : 0) || k.extPict || k.ccc != 0 || k.qc != 0 || k.incb != kIncbNone) return false;
        const std::uint8_t gcb = c == '\r' ? kGcbCR : c == '\n' ? kGcbLF : visible ? kGcbOther : kGcbControl;
        if (k.gcb != gcb) return false;
    }
    return true;
}
static_assert(asciiMasksMatchTables(), "the ASCII block path assumes what the tables no longer say");

// The masks of the 64 bytes at p, one byte at a time.
struct ClassifyPortable {
    static AsciiMasks classify(const unsigned char* p) {
        AsciiMasks m;
        for (unsigned i = 0; i < 64; ++i) {
            const unsigned c = p[i];
            const std::uint64_t bit = std::uint64_t{1} << i;
            if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') m.alpha |= bit;
            if (c >= '0' && c <= '9') m.digit |= bit;
            if (c == ':' || c == '.' || c == '\'') m.midLetter |= bit;
            if (c == ',' || c == ';' || c == '.' || c == '\'') m.midNum |= bit;
            if (c == '_') m.under |= bit;
            if (c == '\r') m.cr |= bit;
            if (c == '\n') m.lf |= bit;
            if (c == '\t') m.tab |= bit;
            if (c >= 0x20 && c != 0x7F) m.visible |= bit;
        }
        return m;
    }
};

#if TALLIX_CPU_X86
// The same, sixteen bytes at a time.
struct ClassifySse2 {
    TALLIX_TARGET_SSE2 static AsciiMasks classify(const unsigned char* p) {
        AsciiMasks m;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const auto bits = [k](__m128i x) {
                return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(x))} << (16 * k);
            };
            const auto eq = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
            const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
            m.alpha |= bits(_mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                          _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1))));
            m.digit |= bits(
                _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
            const __m128i both = _mm_or_si128(eq('.'), eq('\''));
            m.midLetter |= bits(_mm_or_si128(both, eq(':')));
            m.midNum |= bits(_mm_or_si128(both, _mm_or_si128(eq(','), eq(';'))));
            m.under |= bits(eq('_'));
            m.cr |= bits(eq('\r'));
            m.lf |= bits(eq('\n'));
            m.tab |= bits(eq('\t'));
            m.visible |= bits(_mm_andnot_si128(eq(0x7F), _mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F))));
        }
        return m;
    }
};
#endif

// The words of a run of ASCII without a low line, counted where they
// start: at a letter or digit that follows neither a letter or digit nor a
// middle character joining it to the one before that. What the word
// breaker would hold after two such characters follows from them alone
// (see wordStateAfter), so its count of ended words is the count of starts
// less what it holds open: wordy_, and a pending tail that holds a letter.
constexpr std::uint16_t kAfterSpaces = [] {
    WordBreaker b;
    b.next(kAsciiKinds[' '], [](std::uint64_t, bool) {});
    b.next(kAsciiKinds[' '], [](std::uint64_t, bool) {});
    return b.asciiState();
}();

// Per ASCII state: the words the breaker holds open (see above).
constexpr auto kOpenWords = [] {
    std::array<std::uint8_t, WordBreaker::kAsciiStates> out{};
    for (int s = 0; s < WordBreaker::kAsciiStates; ++s) {
        const int tailWordy = s % 2;
        const int pending = (s / 2) % 3;
        const int wordy = (s / 6) % 2;
        out[s] = static_cast<std::uint8_t>(wordy + (pending != 0 && tailWordy != 0));
    }
    return out;
}();

// The table state (times kClasses) after ASCII ending in a, b with no low
// line in b: what the breaker holds depends on these two alone.
inline std::uint32_t wordStateAfter(unsigned char a, unsigned char b) {
    const std::uint32_t s = kAsciiWords.step[kAfterSpaces * AsciiWords::kClasses + kAsciiWords.classOf[a]] >> 2;
    return kAsciiWords.step[s + kAsciiWords.classOf[b]] >> 2;
}
}  // namespace

void MeasureResult::merge(const MeasureResult& later) {
    bytes += later.bytes;
    codePoints += later.codePoints;
    graphemes += later.graphemes;
    words += later.words;
    lines += later.lines;
    widestLine = std::max(widestLine, later.widestLine);
    width += later.width;
    for (int f = 0; f < kForms; ++f) {
        if (forms[f].verdict == Verdict::Yes) forms[f] = later.forms[f];
    }
}

void MeasureResult::follow(MeasureResult later) {
    for (FormResult& form : later.forms) {
        if (form.verdict != Verdict::Yes) form.at.line += lines;
    }
    merge(later);
}

// Most letters and ideographs are of a plain kind: a cluster of their
// own, a boundary in every normalization form, often a letter joining a
// letter. Answers false, changing nothing, for any other code point.
inline bool Measures::addPlain(std::uint8_t number, CodePoint c) {
    std::uint8_t plainWidth = kPlainWidth[number];
    if (plainWidth == 0 || !graphemes_.nextPlain()) return false;
    if (ambiguous_ == AmbiguousWidth::Wide) plainWidth = columns(tables::kKinds[number], c, ambiguous_);
    const Kind& k = tables::kKinds[number];
    ++clusters_;
    cluster_ = {plainWidth, plainWidth == 2, true, false, false, 0};
    lineWidth_ += plainWidth;
    if (!words_.joinsLetter(k)) words_.next(k, [this](std::uint64_t, bool wordy) { wordCount_ += wordy; });
    lineOpen_ = true;
    afterCR_ = false;
    norm_.ascii(c, {line_, column_++});
    return true;
}

// Every code point takes the same steps as add(CodePoint), with what most
// steps read and write kept in locals so that it stays in registers: the
// common states of the two breakers (the breakers themselves take the
// rare steps that leave them), and counters. Other state is kept as the
// index in the run where it was last set and worked out only when asked
// for: the cluster being read (cluster_ is told only when a code point
// joins it, or the run ends), the last boundary (which the normalization
// check hears of only when a code point that needs it follows: the last
// boundary before a segment is all it keeps of them), and the column
// (the index less where the line began). The line is always one more
// than the line ends, and a line is open exactly when the column is past 1.
void Measures::add(std::span<const CodePoint> run) {
    const CodePoint* const p = run.data();
    const std::size_t n = run.size();
    if (n == 0) return;
    constexpr std::size_t kNone = ~std::size_t{0};
    codePoints_ += n;
    std::uint8_t graphemePrev = graphemes_.commonOrNot();
    WordBreaker::Common words = words_.commonOrNot();
    std::size_t wordsTold = 0;  // words_ has taken the steps before this index
    std::uint64_t joined = 0;   // code points that joined the cluster before them
    std::uint64_t wordCount = wordCount_;
    std::uint64_t lineWidth = lineWidth_;
    std::uint64_t columnBase = column_;  // the column of p[i] is columnBase + i
    std::size_t clusterAt = kNone;       // where the cluster being read began, when cluster_ has not been told
    std::size_t headAt = kNone;          // the last boundary not yet told to the check
    unsigned openQc = norm_.openQuickChecks();
    const AmbiguousWidth ambiguous = ambiguous_;
    const bool narrow = ambiguous == AmbiguousWidth::Narrow;
    const auto position = [this, &columnBase](std::size_t at) { return Position{lineEnds_ + 1, columnBase + at}; };
    // Kinds are looked up a piece ahead, in a loop of independent loads,
    // so that the steps below, which depend on one another, find them at hand.
    constexpr std::size_t kPiece = 256;
    std::array<Kind, kPiece> kinds;
    for (std::size_t base = 0; base < n; base += kPiece) {
        const std::size_t m = std::min(kPiece, n - base);
        for (std::size_t j = 0; j < m; ++j) kinds[j] = tables::kKinds[kindNumber(p[base + j])];
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t at = base + j;
            const CodePoint c = p[at];
            const Kind& k = kinds[j];

            bool brk;
            if (graphemePrev != GraphemeBreaker::kNotCommon && GraphemeBreaker::keepsCommon(k)) [[likely]] {
                brk = GraphemeBreaker::breaksCommon(graphemePrev, k.gcb);
                graphemePrev = k.gcb;
            } else {
                if (graphemePrev != GraphemeBreaker::kNotCommon) graphemes_.setCommon(graphemePrev);
                brk = graphemes_.next(k);
                graphemePrev = graphemes_.commonOrNot();
            }
            if (brk && c != '\t') [[likely]] {
                lineWidth += narrow ? k.width : columns(k, c, ambiguous);
                clusterAt = at;
            } else {
                if (clusterAt != kNone) cluster_.start(kindOf(p[clusterAt]), p[clusterAt], 0, ambiguous);
                clusterAt = kNone;
                if (brk) {
                    lineWidth = cluster_.start(k, c, lineWidth, ambiguous);
                } else {
                    ++joined;
                    lineWidth = cluster_.extend(k, c, lineWidth);
                }
            }

            if (!WordBreaker::stepCommon(words, k, wordCount)) [[unlikely]] {
                if (words.prev != WordBreaker::kNotCommon) words_.setCommon(words, at - wordsTold);
                std::uint64_t ended = 0;
                words_.next(k, [&ended](std::uint64_t, bool wordy) { ended += wordy; });
                wordCount += ended;
                wordsTold = at + 1;
                words = words_.commonOrNot();
            }

            if (c == '\n' || c == '\r') [[unlikely]] {
                // LF, CR LF (one end) and a lone CR end a line; a line end is
                // a boundary whose place the check never needs. The next
                // code point is in column 1.
                headAt = at;
                columnBase = 0 - at;
                const bool afterCR = at == 0 ? afterCR_ : p[at - 1] == '\r';
                if (c == '\n' && afterCR) continue;
                ++lineEnds_;
                widest_ = std::max(widest_, lineWidth);
                width_ += lineWidth;
                lineWidth = 0;
                continue;
            }
            if (k.ccc == 0 && (k.qc & openQc) == 0) [[likely]] {
                headAt = at;
            } else {
                if (headAt != kNone) norm_.ascii(p[headAt], position(headAt));
                headAt = kNone;
                norm_.next(c, k, position(at));
                openQc = norm_.openQuickChecks();
            }
        }
    }
    if (headAt != kNone) norm_.ascii(p[headAt], position(headAt));
    if (clusterAt != kNone) cluster_.start(kindOf(p[clusterAt]), p[clusterAt], 0, ambiguous);
    if (graphemePrev != GraphemeBreaker::kNotCommon) graphemes_.setCommon(graphemePrev);
    if (words.prev != WordBreaker::kNotCommon) words_.setCommon(words, n - wordsTold);
    clusters_ += n - joined;
    wordCount_ = wordCount;
    line_ = lineEnds_ + 1;
    column_ = columnBase + n;
    lineOpen_ = column_ != 1;
    lineWidth_ = lineWidth;
    afterCR_ = p[n - 1] == '\r';
}

// ASCII after ASCII: every code point but an LF after a CR starts a
// cluster of its own, one column wide when printable; the word breaker and
// the counters work on local copies so that they stay in registers.
template <class Unit>
void Measures::addAsciiRun(const Unit* p, std::size_t n) {
    std::uint64_t wordCount = wordCount_;
    std::uint64_t clusters = clusters_;
    std::uint64_t lineEnds = lineEnds_;
    std::uint64_t line = line_;
    std::uint64_t column = column_;
    std::uint64_t lineWidth = lineWidth_;
    std::uint64_t widest = widest_;
    std::uint64_t width = width_;
    bool lineOpen = lineOpen_;
    bool afterCR = afterCR_;
    // The first code point takes the word breaker's full step, which
    // settles what the code point before may have left pending; the rest
    // step through the table.
    words_.next(kAsciiKinds[p[0]], [&wordCount](std::uint64_t, bool wordy) { wordCount += wordy; });
    std::uint32_t state = words_.asciiState() * AsciiWords::kClasses;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::uint32_t>(p[i]);
        if (i != 0) {
            const std::uint32_t e = kAsciiWords.step[state + kAsciiWords.classOf[c]];
            wordCount += e & 3u;
            state = e >> 2;
        }
        if (c >= 0x20 && c != 0x7F) [[likely]] {
            ++clusters;
            ++lineWidth;
            ++column;
            lineOpen = true;
            afterCR = false;
            continue;
        }
        if (c == '\n' && afterCR) {
            afterCR = false;
            continue;
        }
        ++clusters;
        if (c == '\n' || c == '\r') {
            afterCR = c == '\r';
            ++lineEnds;
            ++line;
            column = 1;
            widest = std::max(widest, lineWidth);
            width += lineWidth;
            lineWidth = 0;
            lineOpen = false;
            continue;
        }
        if (c == '\t') lineWidth = (lineWidth / 8 + 1) * 8;
        ++column;
        lineOpen = true;
        afterCR = false;
    }
    words_.setAsciiState(static_cast<std::uint16_t>(state / AsciiWords::kClasses), n - 1);
    wordCount_ = wordCount;
    clusters_ = clusters;
    lineEnds_ = lineEnds;
    line_ = line;
    column_ = column;
    lineWidth_ = lineWidth;
    widest_ = widest;
    width_ = width;
    lineOpen_ = lineOpen;
    afterCR_ = afterCR;
    takeAsciiEnd(static_cast<CodePoint>(p[n - 1]));
}

// After a run of ASCII that followed ASCII, ending with `last`: the cluster
// is `last` alone, and every ASCII code point is a normalization boundary,
// so the last one is all the check needs to know of the run. The counters
// are already up to date.
void Measures::takeAsciiEnd(CodePoint last) {
    const Kind& k = kAsciiKinds[static_cast<std::size_t>(last)];
    graphemes_.afterAscii(k);
    cluster_ = {k.width, false, k.width != 0, false, false, 0};
    if (last == '\n' || last == '\r') {
        norm_.ascii(last, {line_, 0});
    } else {
        norm_.ascii(last, {line_, column_ - 1});
    }
}

// The family's kernels: the block loop over each classifier.
struct AsciiBlockKernels {
    static void portable(Measures& m, const unsigned char* p, std::size_t n) {
        m.addAsciiBlocks<ClassifyPortable>(p, n);
    }
#if TALLIX_CPU_X86
    static void sse2(Measures& m, const unsigned char* p, std::size_t n) { m.addAsciiBlocks<ClassifySse2>(p, n); }
#endif
};

namespace {

using AsciiBlocksFn = void (*)(Measures& m, const unsigned char* p, std::size_t n);

constexpr cpu::Impl<AsciiBlocksFn> kAsciiBlockImpls[] = {
    {cpu::Level::Portable, AsciiBlockKernels::portable},
#if TALLIX_CPU_X86
    {cpu::Level::Sse2, AsciiBlockKernels::sse2},
#endif
};

cpu::Family<AsciiBlocksFn> asciiBlocksFamily("measure-ascii-blocks", kAsciiBlockImpls);

}  // namespace

void Measures::addAscii(std::span<const unsigned char> bytes) {
    const unsigned char* p = bytes.data();
    const std::size_t n = bytes.size();
    if (n == 0) return;
    codePoints_ += n;
    // The first takes the general step, which settles what may join across
    // (a CR before an LF, a prepended mark, a cluster or a normalization
    // segment open); the rest follow ASCII.
    stepAscii(p[0]);
    if (n == 1) return;
    if (n - 1 < kBlockRun) {
        addAsciiRun(p + 1, n - 1);
    } else {
        asciiBlocksFamily.get()(*this, p + 1, n - 1);
    }
}

// ASCII after ASCII (p[-1] went through stepAscii), 64 bytes at a time:
// clusters are bytes less LFs after a CR; lines end at each CR and each LF
// not after a CR, and their widths come from counting visible bytes between
// line ends and tabs. Words are counted where they start (see kOpenWords)
// in blocks without a low line, and stepped through the table elsewhere;
// a short last block is copied into a padded one.
template <class Classify>
void Measures::addAsciiBlocks(const unsigned char* p, std::size_t n) {
    std::uint64_t clusters = clusters_;
    std::uint64_t lineEnds = lineEnds_;
    std::uint64_t lineWidth = lineWidth_;
    std::uint64_t widest = widest_;
    std::uint64_t width = width_;
    std::uint64_t wordCount = wordCount_;
    words_.next(kAsciiKinds[p[0]], [&wordCount](std::uint64_t, bool wordy) { wordCount += wordy; });
    std::uint32_t state = words_.asciiState() * AsciiWords::kClasses;
    bool stepping = true;         // words go through the table (else they are counted at their starts)
    std::uint64_t opened = 0;     // when counting starts: words ended and held open
    std::uint64_t lastBreak = n;  // the last CR or LF
    std::uint64_t crCarry = afterCR_ ? 1 : 0;
    AsciiMasks before;  // of the block before

    alignas(16) unsigned char padded[64];
    for (std::size_t at = 0; at < n; at += 64) {
        const std::size_t len = std::min<std::size_t>(64, n - at);
        const unsigned char* q = p + at;
        if (len < 64) {
            std::memcpy(padded, q, len);
            std::memset(padded + len, 'x', 64 - len);
            q = padded;
        }
        const std::uint64_t valid = len == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1;
        AsciiMasks m = Classify::classify(q);
        m.visible &= valid;
        m.cr &= valid;
        m.lf &= valid;
        m.tab &= valid;

        // Clusters and lines.
        const std::uint64_t crBefore = (m.cr << 1) | crCarry;
        const std::uint64_t joined = m.lf & crBefore;
        clusters += len - static_cast<std::uint64_t>(std::popcount(joined));
        const std::uint64_t ends = m.cr | (m.lf & ~crBefore);
        if ((m.cr | m.lf) != 0) lastBreak = at + 63 - static_cast<std::uint64_t>(std::countl_zero(m.cr | m.lf));
        std::uint64_t events = ends | m.tab;
        std::uint64_t visible = m.visible;
        while (events != 0) {
            const int b = std::countr_zero(events);
            const std::uint64_t upTo = (std::uint64_t{2} << b) - 1;  // bits 0..b (all when b is 63)
            lineWidth += static_cast<std::uint64_t>(std::popcount(visible & upTo));
            visible &= ~upTo;
            if ((ends >> b) & 1u) {
                ++lineEnds;
                widest = std::max(widest, lineWidth);
                width += lineWidth;
                lineWidth = 0;
            } else {
                lineWidth = (lineWidth / 8 + 1) * 8;
            }
            events &= events - 1;
        }
        lineWidth += static_cast<std::uint64_t>(std::popcount(visible));
        crCarry = m.cr >> 63;

        // Words. The first block holds p[0], which took the full step, and
        // counting needs two bytes before a block.
        const bool count = at != 0 && len == 64 && m.under == 0 && q[-1] != '_';
        if (count) {
            if (stepping) {
                opened = wordCount + kOpenWords[state / AsciiWords::kClasses];
                stepping = false;
            }
            const std::uint64_t word = m.alpha | m.digit;
            const std::uint64_t wordBefore = (word << 1) | ((before.alpha | before.digit) >> 63);
            const std::uint64_t alpha2 = (m.alpha << 2) | (before.alpha >> 62);
            const std::uint64_t digit2 = (m.digit << 2) | (before.digit >> 62);
            const std::uint64_t midLetter1 = (m.midLetter << 1) | (before.midLetter >> 63);
            const std::uint64_t midNum1 = (m.midNum << 1) | (before.midNum >> 63);
            const std::uint64_t bridged = (midLetter1 & alpha2 & m.alpha) | (midNum1 & digit2 & m.digit);
            opened += static_cast<std::uint64_t>(std::popcount(word & ~wordBefore & ~bridged));
        } else {
            if (!stepping) {
                state = wordStateAfter(p[at - 2], p[at - 1]);
                wordCount = opened - kOpenWords[state / AsciiWords::kClasses];
                stepping = true;
            }
            for (std::size_t i = at == 0 ? 1 : 0; i < len; ++i) {
                const std::uint32_t e = kAsciiWords.step[state + kAsciiWords.classOf[q[i]]];
                wordCount += e & 3u;
                state = e >> 2;
            }
        }
        before = m;
    }
    if (!stepping) {
        state = wordStateAfter(p[n - 2], p[n - 1]);
        wordCount = opened - kOpenWords[state / AsciiWords::kClasses];
    }
    words_.setAsciiState(static_cast<std::uint16_t>(state / AsciiWords::kClasses), n - 1);

    const unsigned char last = p[n - 1];
    line_ += lineEnds - lineEnds_;
    column_ = lastBreak == n ? column_ + n : n - lastBreak;
    wordCount_ = wordCount;
    clusters_ = clusters;
    lineEnds_ = lineEnds;
    lineWidth_ = lineWidth;
    widest_ = widest;
    width_ = width;
    lineOpen_ = last != '\n' && last != '\r';
    afterCR_ = last == '\r';
    takeAsciiEnd(last);
}

void Measures::addOther(CodePoint c) {
    const std::uint8_t number = kindNumber(c);
    if (!addPlain(number, c)) addKind(tables::kKinds[number], c);
}

void Measures::addKind(const Kind& k, CodePoint c) {
    if (graphemes_.next(k)) {
        ++clusters_;
        startCluster(k, c);
    } else {
        extendCluster(k, c);
    }
    words_.next(k, [this](std::uint64_t, bool wordy) { wordCount_ += wordy; });
    lineOpen_ = true;
    afterCR_ = false;
    norm_.next(c, k, {line_, column_++});
}

void Measures::startCluster(const Kind& k, CodePoint c) { lineWidth_ = cluster_.start(k, c, lineWidth_, ambiguous_); }

void Measures::extendCluster(const Kind& k, CodePoint c) { lineWidth_ = cluster_.extend(k, c, lineWidth_); }

std::uint64_t Measures::Cluster::extend(const Kind& k, CodePoint c, std::uint64_t lineWidth) {
    if (c == 0xFE0F || c == 0x20E3) {
        emoji = emoji || visible;
    } else if (k.gcb == tables::kGcbRI) {
        emoji = emoji || ++regional >= 2;
    } else if (afterZwj && k.extPict) {
        emoji = true;
    }
    afterZwj = k.gcb == tables::kGcbZWJ;
    visible = visible || k.width != 0;
    const std::uint8_t w = !visible ? 0 : (firstWide || emoji) ? 2 : 1;
    lineWidth += w - width;
    width = w;
    return lineWidth;
}

// LF, CR LF (one end) and a lone CR end a line.
void Measures::lineEnd(CodePoint c) {
    if (c == '\n' && afterCR_) {
        afterCR_ = false;
        norm_.ascii(c, {line_ - 1, 0});
        return;
    }
    norm_.ascii(c, {line_, column_});
    afterCR_ = c == '\r';
    ++lineEnds_;
    ++line_;
    column_ = 1;
    widest_ = std::max(widest_, lineWidth_);
    width_ += lineWidth_;
    lineWidth_ = 0;
    lineOpen_ = false;
}

MeasureResult Measures::finishInput(std::string_view name, std::uint64_t bytes) {
    MeasureResult r;
    words_.finish([this](std::uint64_t, bool wordy) { wordCount_ += wordy; });
    if (lineOpen_) {
        ++lineEnds_;
        widest_ = std::max(widest_, lineWidth_);
        width_ += lineWidth_;
    }
    r.bytes = bytes;
    r.codePoints = codePoints_;
    r.graphemes = clusters_;
    r.words = wordCount_;
    r.lines = lineEnds_;
    r.widestLine = widest_;
    r.width = width_;
    const auto answers = norm_.finish();
    for (int f = 0; f < kForms; ++f) {
        r.forms[f].verdict = answers[f].verdict;
        if (answers[f].verdict != Verdict::Yes) {
            r.forms[f].name = name;
            r.forms[f].at = answers[f].at;
        }
    }
    *this = Measures(ambiguous_);
    return r;
}

}  // namespace tallix::measure
