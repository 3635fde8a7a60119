// The character check of one run: code points go in one at a time, with
// their positions followed exactly (line, column in code points, byte
// offset for the input's encoding); findings come out in input order, each
// once its verdict is settled (a joiner needs the next character, a word its
// end, a bidi opener its line's end) and, for people, with a cut of its line.
//
// Memory stays bounded whatever the input: a window of the current line, at
// most kMaxWord characters of a pending word and kMaxPending findings.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "check/classes.hpp"
#include "measure/normcheck.hpp"

namespace tallix::check {

namespace detail {
// The generated two-stage table of the check, reached from inline code.
struct Tables {
    const std::uint32_t* start;  // of each block's entries in info, less its first code point
    const std::uint32_t* info;   // flags, and the script set above them
};
extern const Tables kTables;
inline constexpr std::uint32_t kBlock = 128;
}  // namespace detail

struct Position {
    std::uint64_t line = 1;    // 1-based
    std::uint64_t column = 1;  // 1-based, in code points
    std::uint64_t byte = 0;    // 0-based, from the very start of the input
    std::uint64_t index = 0;   // 0-based code point offset of the decoded text
};

enum class Reason : std::uint8_t { None, StillOpen, Confusable, MixedScript, NoSequence, Blank, NotNfc, NfcCut };

struct Finding {
    CodePoint cp = 0;
    Class cls = Class::Bidi;
    Reason reason = Reason::None;
    std::string_view skeleton;  // the look-alike, for Reason::Confusable
    Position pos;
    // The line cut around the finding, flagged and unprintable characters as
    // <U+XXXX> (only when contexts are asked for), and the display column of
    // the finding in it (0-based); tabs stay tabs.
    std::string context;
    std::string caretPad;  // spaces and tabs up to the finding
};

// The short reason shown after the name, or "".
std::string reasonText(const Finding& f);

class FindingSink {
public:
    virtual ~FindingSink() = default;
    virtual void finding(const Finding& f) = 0;
};

struct CheckConfig {
    ClassSet classes = kDefaultClasses;
    std::vector<AllowRange> allow;
    bool contexts = false;  // cut lines for the text output
    bool vectors = true;    // sixteen code points at a time where the processor can (off to test the rest)
};

class Checker {
public:
    // Code points collected for feedBlock, or runs of them (and of ASCII
    // bytes) handed on whole (a decoder's sink); flush() before end() and
    // before asking where().
    class Batch {
    public:
        explicit Batch(Checker& checker) : checker_(checker) {}
        void operator()(CodePoint c) {
            buf_[n_++] = c;
            if (n_ == buf_.size()) flush();
        }
        void batch(const CodePoint* p, std::size_t n) {
            flush();
            checker_.feedBlock(p, n);
        }
        void ascii(const unsigned char* p, std::size_t n) {
            flush();
            checker_.feedAscii(p, n);
        }
        void flush() {
            checker_.feedBlock(buf_.data(), n_);
            n_ = 0;
        }

    private:
        Checker& checker_;
        std::array<CodePoint, 4096> buf_;
        std::size_t n_ = 0;
    };

    // Code points of the line kept for contexts; a context reaches
    // kContextSide code points to each side of its finding.
    static constexpr std::uint64_t kRing = 256;
    static constexpr std::uint64_t kContextSide = 48;
    // Longest word whose verdict waits for its end.
    static constexpr std::uint32_t kMaxWord = 64;
    static constexpr std::size_t kMaxPending = 4096;
    static constexpr std::size_t kMaxBidiDepth = 125;

    Checker(CheckConfig config, FindingSink& sink);

    // Starts an input in `encoding` (a canonical label) whose first code
    // point is at byte `start` (the byte-order mark's length).
    void begin(std::string_view encoding, std::uint64_t start);
    // Starts an input read in code units of `unitWidth` bytes (1, 2 or 4)
    // whose first code point is at byte `start`.
    void begin(unsigned unitWidth, std::uint64_t start);

    // The next code point of the input.
    void feed(CodePoint c) {
        if (static_cast<std::uint32_t>(c - 0x20) < 0x5F) [[likely]] {
            // Printable ASCII with nothing pending only moves on: its column
            // and byte offset follow from its index.
            if (state_ == 0) [[likely]] {
                ring_[index_ % kRing] = static_cast<char32_t>(c);
                ++index_;
                return;
            }
            if (state_ == kWordOpen) {
                // Inside a word that holds characters above ASCII: letters
                // and digits that keep its scripts, or its plain end.
                const std::uint8_t kind = kAsciiKind[static_cast<std::size_t>(c)];
                if (kind == kBreak ? wordPlain() : wordLen_ < kMaxWord && (kind == kDigit || wordSet_ == latinSet_)) {
                    ring_[index_ % kRing] = static_cast<char32_t>(c);
                    ++index_;
                    if (kind == kBreak) {
                        state_ = 0;
                    } else {
                        ++wordLen_;
                        wordAscii_ = true;
                    }
                    return;
                }
            }
        } else if (c >= 0x80 && (state_ & ~kWordOpen) == 0 && plainAbove_) {
            // Above ASCII without a class of its own (and --check without
            // nonascii): only words need it.
            const Info inf = info(c);
            if ((inf.flags & kClassFlags) == 0 && plainStep(c, inf)) return;
        }
        slow(c);
    }

    // The next n code points: runs of printable ASCII with nothing pending
    // are taken whole.
    void feedBlock(const CodePoint* p, std::size_t n);

    // The next n code points, all ASCII, as bytes: printable ones with
    // nothing pending are taken eight at a time without being widened.
    void feedAscii(const unsigned char* p, std::size_t n);

    // The next code point by the general path alone, without the shortcuts
    // of feed and feedBlock: what they must agree with, for tests.
    void feedGeneral(CodePoint c) { slow(c); }

    // The position of the next code point.
    Position where() const { return {line_, index_ - lineStart_ + 1, start_ + index_ * asciiUnit_ + extra_, index_}; }

    // Ends the input: every pending verdict is settled and written.
    void end();

    // The U+0000 of the current input by their index modulo 4 (what
    // scan::looksWider reads).
    const std::array<std::uint64_t, 4>& nuls() const { return nuls_; }

    // Bytes of a code point beyond the first in UTF-8, by its leading zero
    // bits: without branches, as mixed scripts alternate two- and
    // three-byte sequences.
    static constexpr std::array<std::uint8_t, 33> kUtf8Extra = [] {
        std::array<std::uint8_t, 33> t{};
        for (int zeros = 0; zeros <= 32; ++zeros) {
            const int width = 32 - zeros;
            t[static_cast<std::size_t>(zeros)] = width > 16 ? 3 : width > 11 ? 2 : width > 7 ? 1 : 0;
        }
        return t;
    }();
    static unsigned utf8Extra(CodePoint c) { return kUtf8Extra[std::countl_zero(static_cast<std::uint32_t>(c))]; }

    // Findings per class so far, over every input.
    const std::array<std::uint64_t, kClassCount>& counts() const { return counts_; }
    std::uint64_t total() const { return total_; }

private:
    static constexpr std::uint8_t kBreak = 0;
    static constexpr std::uint8_t kDigit = 1;
    static constexpr std::uint8_t kLetter = 2;
    static constexpr std::array<std::uint8_t, 128> kAsciiKind = [] {
        std::array<std::uint8_t, 128> k{};
        for (int c = '0'; c <= '9'; ++c) k[static_cast<std::size_t>(c)] = kDigit;
        for (int c = 'A'; c <= 'Z'; ++c) k[static_cast<std::size_t>(c)] = kLetter;
        for (int c = 'a'; c <= 'z'; ++c) k[static_cast<std::size_t>(c)] = kLetter;
        return k;
    }();

    // Moves on over p[i..j), which ask for nothing more (printable ASCII
    // with nothing pending, or what a plain run took): only the last kRing
    // of them can still be shown in a line cut.
    template <class Unit>
    void moveOver(const Unit* p, std::size_t i, std::size_t j) {
        const std::size_t from = j - i > kRing ? j - kRing : i;
        if constexpr (sizeof(Unit) == sizeof(char32_t)) {
            // Copied in at most two pieces, where the window wraps.
            for (std::size_t k = from; k < j;) {
                const std::size_t at = (index_ + (k - i)) % kRing;
                const std::size_t m = std::min<std::size_t>(j - k, kRing - at);
                std::memcpy(&ring_[at], p + k, m * sizeof(char32_t));
                k += m;
            }
        } else {
            for (std::size_t k = from; k < j; ++k) ring_[(index_ + (k - i)) % kRing] = static_cast<char32_t>(p[k]);
        }
        index_ += j - i;
    }

    // state_ bits: something needs the slow path for every code point.
    static constexpr unsigned kPendingJoiner = 1;
    static constexpr unsigned kWordOpen = 2;
    static constexpr unsigned kQueued = 4;
    static constexpr unsigned kAfterCR = 8;
    static constexpr unsigned kEmoji = 16;
    static constexpr unsigned kNfcOpen = 32;  // every code point goes to the NFC check

    struct Info {
        std::uint16_t flags;
        std::uint16_t set;
    };
    static std::uint32_t infoBits(std::uint32_t u) {
        const detail::Tables& t = detail::kTables;
        return t.info[static_cast<std::uint32_t>(t.start[u / detail::kBlock] + u)];
    }
    static Info info(CodePoint c) {
        const std::uint32_t v = infoBits(static_cast<std::uint32_t>(c));
        return {static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 16)};
    }
    // Flag bits of the table that the inline paths test.
    static constexpr std::uint16_t kClassFlags = 1 | 2 | 4 | 8 | 16 | 32 | 128;
    static constexpr std::uint16_t kWordFlag = 64;
    static constexpr std::uint16_t kPictographicFlag = 128;
    static constexpr std::uint16_t kSkeletonFlag = 256;

    struct Entry {
        Finding f;
        std::uint64_t seq;
        bool waitBidi = false;  // an opener whose line has not ended
        bool blocked = false;   // inside a word whose verdict is pending
        bool built = false;     // context made (or not needed)
    };

    struct Joiner {
        CodePoint cp;
        Position pos;
        Info prev;
        bool emoji;
    };

    void slow(CodePoint c);
    // The NFC check of the next code point, and its finding once the text
    // is known to stop being NFC.
    void nfcStep(CodePoint c);
    void nfcFound(const measure::FormAnswer& a);
    // Takes the characters from p[i] on that change no verdict and need no
    // slow path, line feeds too when `lines`; answers where it stopped.
    std::size_t plainRun(const CodePoint* p, std::size_t i, std::size_t n, bool lines);
    template <unsigned Shift>
    std::size_t plainRunIn(const CodePoint* p, std::size_t i, std::size_t n, bool lines);
    // Code points that can come before the first cut still to make is due.
    std::uint64_t untilDue() const;
    // For plainRun: a character of script set `other` (not 0, not `set`)
    // joins the open word whose first set is `set` and whose meet is in
    // set_ when wordSplit_; answers the word's first set after it, or
    // kNoSet, changing nothing, when the word would be left with no script
    // in common.
    static constexpr std::uint32_t kNoSet = 0x10000;
    std::uint32_t meet(std::uint32_t set, std::uint32_t other);

    // The open word ends with nothing to report.
    bool wordPlain() const { return wordGivenUp_ || (!wordEmptied_ && !(wordAscii_ && wordLookAlike_)); }

    // A character above ASCII without a class of its own, in the common
    // cases: answers false to leave it to the slow path.
    bool plainStep(CodePoint c, const Info& inf) {
        if ((inf.flags & kWordFlag) != 0 && confusable_) {
            if (state_ == kWordOpen) {
                if ((inf.set != 0 && inf.set != wordSet_) || wordLen_ >= kMaxWord) return false;
                ++wordLen_;
                ++wordNonAscii_;
                wordLookAlike_ = wordLookAlike_ && (inf.flags & kSkeletonFlag) != 0;
            } else {
                // A word starts here, with the ASCII letters and digits right
                // before it.
                std::uint64_t before = 0;
                bool letter = false;
                while (before < index_ - lineStart_) {
                    const auto b = static_cast<CodePoint>(ring_[(index_ - 1 - before) % kRing]);
                    if (b >= 0x80 || kAsciiKind[static_cast<std::size_t>(b)] == kBreak) break;
                    letter = letter || b > '9';
                    if (++before >= kMaxWord) return false;
                }
                if (letter && inf.set != 0 && inf.set != latinSet_) return false;
                const std::uint64_t first = index_ - before;
                state_ = kWordOpen;
                wordStart_ = {line_, first - lineStart_ + 1, start_ + first * asciiUnit_ + extra_, first};
                wordLen_ = static_cast<std::uint32_t>(before + 1);
                wordNonAscii_ = 1;
                wordAscii_ = before > 0;
                wordLookAlike_ = (inf.flags & kSkeletonFlag) != 0;
                wordGivenUp_ = false;
                wordEmptied_ = false;
                wordSplit_ = false;
                wordSet_ = letter ? latinSet_ : inf.set;
            }
        } else if (state_ == kWordOpen) {
            if ((inf.flags & kWordFlag) == 0) {
                if (!wordPlain()) return false;
                state_ = 0;
            }
        }
        ring_[index_ % kRing] = static_cast<char32_t>(c);
        ++index_;
        extra_ += extraBytes(c);
        return true;
    }
    // Bytes of c beyond one code unit.
    unsigned extraBytes(CodePoint c) const {
        if (unitShift_ == 0) return utf8Extra(c);
        if (unitShift_ == 1) return c < 0x10000 ? 0 : 2;
        return 0;
    }
    // Brings column_ and byte_ up to date with index_.
    void sync() {
        column_ = index_ - lineStart_;
        byte_ = start_ + index_ * asciiUnit_ + extra_;
    }
    // The code point at `column` of the current line (from the window).
    CodePoint at(std::uint64_t column) const {
        return static_cast<CodePoint>(ring_[(lineStart_ + column - 1) % kRing]);
    }
    void lineEnd();
    void settleJoiner(const Info* next);
    void wordChar(CodePoint c, const Info& inf, const Position& p);
    void wordSet(CodePoint c, std::uint16_t set, const Position& p);
    // Whether c, inside a word, is reported under an earlier class.
    bool taken(CodePoint c) const;
    void wordEnd();
    void wordGiveUp();
    bool allowed(CodePoint c) const;
    // Queues a finding of the first requested class in `mask`; answers its
    // sequence number, or 0 when nothing was queued.
    std::uint64_t report(CodePoint c, ClassSet mask, Reason reason, const Position& p, bool waitBidi = false);
    void buildContext(Entry& e);
    void buildDue(bool lineEnded);
    void release(bool force);
    void closeBidi(std::uint64_t seq);
    // Puts the word's verdicts among its held findings, in input order, and
    // lets them go.
    void merge(const std::vector<Finding>& decided);

    ClassSet classes_;
    std::vector<AllowRange> allow_;
    bool contexts_;
    bool wide_ = false;  // the plain run takes sixteen code points at a time where it can
    FindingSink& sink_;

    unsigned asciiUnit_ = 1;
    unsigned unitShift_ = 0;  // 0 UTF-8, 1 UTF-16, 2 UTF-32
    unsigned state_ = 0;

    // Positions: the index of the next code point is kept for every code
    // point; its byte offset is start_ + index_ * unit + extra_, its column
    // index_ - lineStart_ + 1. column_ and byte_ are brought up to date
    // (sync) where the slow path needs them.
    std::uint64_t line_ = 1;
    std::uint64_t index_ = 0;
    std::uint64_t lineStart_ = 0;  // index of the line's first code point
    std::uint64_t start_ = 0;
    std::uint64_t extra_ = 0;
    std::uint64_t column_ = 0;  // of the last code point of the line
    std::uint64_t byte_ = 0;    // of the next code point
    // The last kRing code points, by index. char32_t, a type of its own,
    // tells the compiler that writing them changes no counter or flag.
    std::array<char32_t, kRing> ring_{};
    std::array<std::uint64_t, 4> nuls_{};

    Info prev_{0, 0};
    CodePoint prevCp_ = 0;
    Joiner joiner_{};

    // The word being read, once it holds a character above ASCII: where it
    // starts and ends (its characters are in the ring), its scripts, and
    // whether each of its characters above ASCII looks like ASCII.
    std::uint32_t wordLen_ = 0;
    Position wordStart_{};
    std::uint32_t wordNonAscii_ = 0;
    bool wordAscii_ = false;
    bool wordLookAlike_ = false;
    bool wordGivenUp_ = false;
    bool wordEmptied_ = false;
    bool emptierAscii_ = false;
    Position emptierPos_{};
    CodePoint emptierCp_ = 0;
    std::uint16_t wordSet_ = 0;  // the one script set seen so far, 0 for any
    bool wordSplit_ = false;     // two sets seen: set_ holds their meet
    std::array<std::uint64_t, 4> set_{};

    struct Open {
        bool isolate;
        std::uint64_t seq;
    };
    std::vector<Open> bidi_;

    std::deque<Entry> queue_;
    std::size_t firstUnbuilt_ = 0;
    std::uint64_t seq_ = 0;

    std::array<std::uint64_t, kClassCount> counts_{};
    std::uint64_t total_ = 0;
    std::array<std::uint64_t, 4> joinerScripts_{};
    std::uint16_t latin_ = 0;     // bit of Latn in the script sets
    std::uint16_t latinSet_ = 0;  // the script set of the ASCII letters
    bool confusable_ = false;     // the confusable class is asked for
    bool plainAbove_ = false;     // confusable or not, but nonascii is not asked for
    std::uint16_t hani_ = 0;

    // The nfc class: the check, and where the last kNfcKept code points
    // were (a verdict falls within one segment before the current point).
    struct Place {
        Position pos;
        CodePoint cp;
    };
    static constexpr std::size_t kNfcKept = 2 * measure::NormalizationCheck::kSegmentLimit + 2;
    bool nfc_ = false;
    // Whether a finding at p waits for the NFC answer of the open segment.
    bool nfcWaits(const Position& p) const;
    bool nfcDone_ = false;  // this input's finding is made
    // One past the byte offset of the last finding handed on in this input,
    // 0 before the first.
    std::uint64_t releasedEnd_ = 0;
    measure::NormalizationCheck norm_;
    std::vector<Place> places_;
};

}  // namespace tallix::check
