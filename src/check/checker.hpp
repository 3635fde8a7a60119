// The character check of one run: code points go in one at a time, with
// their positions followed exactly (line, column in code points, byte
// offset for the input's encoding); findings come out in input order, each
// once its verdict is settled (a joiner needs the next character, a word its
// end, a bidi opener its line's end) and, for people, with a cut of its line.
//
// The Checker composes the units that decide: the cursor (cursor.hpp), the
// classes of a character by itself (own_classes.hpp), invisible characters
// in their context (invisible.*), bidi nesting (bidi.hpp), words and
// look-alikes (words.*) and the NFC watch (nfc_watch.*). It keeps what they
// share: the order of findings, those held back, and their line cuts. Its
// shortcuts (feed, plainStep, the plain run's kernels of kernels.hpp) take
// what changes no verdict.
//
// Memory stays bounded whatever the input: a window of the current line, at
// most kMaxWord characters of a pending word and kMaxPending findings.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "base/code_point.hpp"
#include "check/bidi.hpp"
#include "check/classes.hpp"
#include "check/cursor.hpp"
#include "check/finding.hpp"
#include "check/inline_allow.hpp"
#include "check/invisible.hpp"
#include "check/kernels.hpp"
#include "check/nfc_watch.hpp"
#include "check/words.hpp"
#include "scan/legacy_lengths.hpp"
#include "ucd/check_table.hpp"

namespace tallix::check {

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
    ScriptLevel scripts = ScriptLevel::Highly;  // the scripts one word may mix
    bool lineHashes = false;                    // a hash of each finding's line cut (Finding::lineHash); needs contexts
    bool inlineAllow = false;  // a line's "tallix-allow" marks let its findings through (inline_allow.hpp)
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
    static constexpr std::uint64_t kRing = Cursor::kRing;
    static constexpr std::uint64_t kContextSide = 48;
    // Longest word whose verdict waits for its end.
    static constexpr std::uint32_t kMaxWord = WordWatch::kMaxWord;
    static constexpr std::size_t kMaxPending = 4096;
    static constexpr std::size_t kSpare = 64;  // context strings kept for reuse
    static constexpr std::size_t kMaxBidiDepth = BidiNesting::kMaxDepth;

    Checker(CheckConfig config, FindingSink& sink);

    // Starts an input of `unitBytes`-byte code units (1 UTF-8, 2 UTF-16,
    // 4 UTF-32) whose first code point is at byte `start` (the byte-order
    // mark's length).
    // `legacy` gives the bytes of each code point of a multibyte legacy
    // encoding (unitBytes 1).
    void begin(unsigned unitBytes, std::uint64_t start, scan::LegacyLengths* legacy = nullptr);
    // The same for an input in `encoding`, a canonical label ("UTF-16LE"):
    // for tests that name their encodings; the program passes the width.
    void begin(std::string_view encoding, std::uint64_t start) {
        begin(encoding.starts_with("UTF-16") ? 2u : encoding.starts_with("UTF-32") ? 4u : 1u, start);
    }

    // The next code point of the input.
    void feed(CodePoint c) {
        if (static_cast<std::uint32_t>(c - 0x20) < 0x5F) [[likely]] {
            // Printable ASCII with nothing pending only moves on: its column
            // and byte offset follow from its index.
            if (state_ == 0) [[likely]] {
                cur_.ring[cur_.index % kRing] = static_cast<char32_t>(c);
                ++cur_.index;
                return;
            }
            if (state_ == kWordOpen) {
                // Inside a word that holds characters above ASCII: letters
                // and digits that keep its scripts, or its plain end.
                const std::uint8_t kind = WordWatch::kAsciiKind[static_cast<std::size_t>(c)];
                if (kind == WordWatch::kBreak
                        ? words_.plain()
                        : words_.len < kMaxWord && (kind == WordWatch::kDigit || words_.set == words_.latinSet)) {
                    cur_.ring[cur_.index % kRing] = static_cast<char32_t>(c);
                    ++cur_.index;
                    if (kind == WordWatch::kBreak) {
                        state_ = 0;
                    } else {
                        ++words_.len;
                        words_.ascii = true;
                    }
                    return;
                }
            }
        } else if (c >= 0x80 && (state_ & ~kWordOpen) == 0 && plainAbove_) {
            // Above ASCII without a class of its own (and --check without
            // nonascii or spaces): only words need it.
            const Info inf = ucd::check::info(c);
            if ((inf.flags & ucd::check::flags::kClassFlags) == 0 && plainStep(c, inf)) return;
        }
        slow(c);
    }

    // The next n code points: runs of printable ASCII with nothing pending
    // are taken whole.
    void feedBlock(const CodePoint* p, std::size_t n);
    // The same, decoded from the UTF-8 bytes[0..size) (whole characters) of
    // a UTF-8 input: what the block holds is then told from its bytes.
    void feedUtf8Block(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n);

    // The next n code points, all ASCII, as bytes: printable ones with
    // nothing pending are taken eight at a time without being widened.
    void feedAscii(const unsigned char* p, std::size_t n);

    // The next code point by the general path alone, without the shortcuts
    // of feed and feedBlock: what they must agree with, for tests.
    void feedGeneral(CodePoint c) { slow(c); }

    // The position of the next code point.
    Position where() const { return cur_.where(); }

    // Ends the input: every pending verdict is settled and written.
    void end();

    // The NFC watch has found its place in this input, whether or not that
    // place took the nfc finding (a place holds one finding, and another
    // class may have it). A later piece of the same file then makes none.
    // Holds after end(), until the next begin().
    bool nfcSettled() const { return nfcSettled_; }

    // The U+0000 of the current input by their index modulo 4 (what
    // scan::looksWider reads).
    const std::array<std::uint64_t, 4>& nuls() const { return cur_.nuls; }
    // The position of the first of them (when there is one).
    const Position& firstNul() const { return cur_.firstNul; }

    // The index of the first code point whose findings may not all be made
    // yet (an open word, a joiner waiting for what follows): every finding
    // before it has been handed on, or is held (forEachHeld).
    std::uint64_t decidedBefore() const {
        std::uint64_t d = cur_.index;
        if ((state_ & kWordOpen) != 0 && !words_.givenUp) d = std::min(d, words_.start.index);
        if ((state_ & kPendingJoiner) != 0) d = std::min(d, invisible_.joiner().pos.index);
        // A word read as ASCII stays a finding only if its line ends
        // without words of other scripts.
        if ((state_ & kLineWatch) != 0) {
            for (const Entry& e : queue_) {
                if (e.waitLine && !e.dropped) d = std::min(d, e.f.pos.index);
            }
        }
        return d;
    }
    // Calls f with each finding made and not handed on yet (not those left
    // out after all).
    template <class F>
    void forEachHeld(F&& f) const {
        for (const Entry& e : queue_) {
            if (!e.dropped) f(e.f);
        }
    }

    // Findings per class so far, over every input.
    const std::array<std::uint64_t, kClassCount>& counts() const { return counts_; }
    std::uint64_t total() const { return total_; }

private:
    using Info = ucd::check::Info;

    // state_ bits: something needs the slow path for every code point.
    static constexpr unsigned kPendingJoiner = 1;
    static constexpr unsigned kWordOpen = 2;
    static constexpr unsigned kQueued = 4;
    static constexpr unsigned kAfterCR = 8;
    static constexpr unsigned kEmoji = 16;
    static constexpr unsigned kNfcOpen = 32;    // every code point goes to the NFC check
    static constexpr unsigned kLineWatch = 64;  // a word read as ASCII waits for its line to show no other script

    struct Entry {
        Finding f;
        std::uint64_t seq;
        bool waitBidi = false;  // an opener whose line has not ended
        bool waitLine = false;  // a word read as ASCII whose line has not ended
        bool dropped = false;   // left out after all: its line has words of other scripts
        bool restore = false;   // with waitLine: it was found under another class before, as below
        Class wasCls = Class::Bidi;
        Reason wasReason = Reason::None;
        std::string_view wasSkeleton;
        bool blocked = false;  // inside a word whose verdict is pending
        bool built = false;    // context made (or not needed)
    };

    void slow(CodePoint c);
    // The NFC check of the next code point, and its finding once the text
    // is known to stop being NFC.
    void nfcStep(CodePoint c);
    void nfcFound(const NfcWatch::Found& found);
    // The plain run (run_scalar.cpp): takes the characters from p[i] on
    // that change no verdict and need no slow path, line feeds too when
    // `lines`; answers where it stopped.
    std::size_t plainRun(const CodePoint* p, std::size_t i, std::size_t n, bool lines);
    template <unsigned Shift>
    std::size_t plainRunIn(const CodePoint* p, std::size_t i, std::size_t n, bool lines);
    // With no word watched (no confusable class) and nothing pending: takes
    // the characters from p[i] on that have no class and are no control
    // (tabs aside), which only move the cursor on; answers where it stopped.
    std::size_t unwatchedRun(const CodePoint* p, std::size_t i, std::size_t n);
    template <unsigned Shift>
    std::size_t unwatchedRunIn(const CodePoint* p, std::size_t i, std::size_t n);
    // The bytes beyond one unit each of the input once a run has taken
    // p[from..i) (cur_.extra before it).
    template <unsigned Shift>
    std::uint64_t extraAfter(const CodePoint* p, std::size_t from, std::size_t i) const;
    // Code points that can come before the first cut still to make is due.
    std::uint64_t untilDue() const;

    // A character above ASCII without a class of its own, in the common
    // cases: answers false to leave it to the slow path.
    bool plainStep(CodePoint c, const Info& inf) {
        if ((inf.flags & ucd::check::flags::kWord) != 0 && words_.confusable) {
            lineKinds_ |= inf.flags;
            if (state_ == kWordOpen) {
                if ((inf.set != 0 && inf.set != words_.set) || words_.len >= kMaxWord) return false;
                ++words_.len;
                ++words_.nonAscii;
                words_.lookAlike = words_.lookAlike && (inf.flags & ucd::check::flags::kSkeleton) != 0;
            } else {
                // A word starts here, with the ASCII letters and digits right
                // before it.
                std::uint64_t before = 0;
                bool letter = false;
                while (before < cur_.index - cur_.lineStart) {
                    const auto b = static_cast<CodePoint>(cur_.ring[(cur_.index - 1 - before) % kRing]);
                    if (b >= 0x80 || WordWatch::kAsciiKind[static_cast<std::size_t>(b)] == WordWatch::kBreak) break;
                    letter = letter || b > '9';
                    if (++before >= kMaxWord) return false;
                }
                if (letter && inf.set != 0 && inf.set != words_.latinSet) return false;
                const std::uint64_t first = cur_.index - before;
                state_ = kWordOpen;
                words_.start = {cur_.line, first - cur_.lineStart + 1, cur_.start + first * cur_.asciiUnit + cur_.extra,
                                first};
                words_.len = static_cast<std::uint32_t>(before + 1);
                words_.nonAscii = 1;
                words_.ascii = before > 0;
                words_.lookAlike = (inf.flags & ucd::check::flags::kSkeleton) != 0;
                words_.givenUp = false;
                words_.emptied = false;
                words_.split = false;
                words_.set = letter ? words_.latinSet : inf.set;
            }
        } else if (state_ == kWordOpen) {
            if ((inf.flags & ucd::check::flags::kWord) == 0) {
                if (!words_.plain()) return false;
                state_ = 0;
            }
        }
        cur_.ring[cur_.index % kRing] = static_cast<char32_t>(c);
        ++cur_.index;
        cur_.extra += cur_.extraBytes(c);
        return true;
    }
    void feedBlockIn(const CodePoint* p, std::size_t n);
    void lineEnd();
    void settleJoiner(const Info* next);
    void wordChar(CodePoint c, const Info& inf, const Position& p);
    void wordSet(CodePoint c, std::uint16_t set, const Position& p);
    void wordEnd();
    void wordGiveUp();
    bool allowed(CodePoint c) const;
    // Queues a finding of the first requested class in `mask`; answers its
    // sequence number, or 0 when nothing was queued.
    std::uint64_t report(CodePoint c, ClassSet mask, Reason reason, const Position& p, bool waitBidi = false);
    void buildContext(Entry& e);
    // Inline allow marks: a finding at `p` on the current line holds its
    // findings; the held line read from where it was last read to now, and
    // its findings that the marks allow taken out once it ends.
    void holdLine(const Position& p);
    // Whether the current line holds no mark, as far as its findings could
    // see one: its end is in the block being fed.
    bool lineClear();
    void markRead(bool lineEnded);
    void dropAllowed();
    void buildDue(bool lineEnded);
    void release(bool force);
    void closeBidi(std::uint64_t seq);
    // Puts the word's verdicts among its held findings, in input order, and
    // lets them go.
    void merge(const std::vector<Finding>& decided);
    // Whether the line holds no word character of another script before
    // the word starting at wordStart.
    bool lineOfAscii(const Position& wordStart, std::uint32_t length) const;
    // The line holds a word of another script: the words read as ASCII
    // waiting on it are left out.
    void dropLineWatch();

    ClassSet classes_;
    std::vector<AllowRange> allow_;
    bool contexts_;
    bool lineHashes_;
    RunKernels kernels_{nullptr, utf8ExtraOf};  // the plain run takes eight or sixteen at a time where it can
    FindingSink& sink_;
    bool plainAbove_ = false;  // --check without nonascii or spaces: characters above ASCII may take the shortcuts
    bool nfc_ = false;         // the nfc class is asked for
    bool nfcSettled_ = false;  // see nfcSettled()
    unsigned state_ = 0;

    Cursor cur_;
    WordWatch words_;
    BidiNesting bidi_;
    InvisibleContext invisible_;
    NfcWatch nfcWatch_;
    bool inlineAllow_ = false;
    InlineAllow marks_;
    // The line whose findings wait for its end to be read for marks (0:
    // none), and the index it has been read up to.
    std::uint64_t heldLine_ = 0;
    std::uint64_t markedTo_ = 0;
    // The table flags of the word characters of the current line so far,
    // ORed together: once it has one of another script (kUnlike), a word of
    // look-alikes alone there is ordinary text.
    std::uint32_t lineKinds_ = 0;
    // A line found to hold no mark (0: none), and the block being fed, where
    // that is looked for: its code points and the index of the first.
    std::uint64_t clearLine_ = 0;
    const CodePoint* block_ = nullptr;
    std::size_t blockSize_ = 0;
    std::uint64_t blockBase_ = 0;
    // A block fed with its UTF-8 bytes: them, the bytes beyond one each of
    // the input up to the block's end, and (once asked) whether its bytes
    // hold "x-" and the index in it of its last line end (SIZE_MAX: none).
    const unsigned char* blockBytes_ = nullptr;
    std::size_t blockBytesSize_ = 0;
    std::uint64_t blockExtraEnd_ = 0;
    bool blockLooked_ = false;
    bool blockPair_ = false;
    std::size_t blockLastEnd_ = 0;

    std::deque<Entry> queue_;
    // The context strings of findings handed on, kept for the next ones:
    // their room is made once.
    std::vector<std::string> spare_;
    std::size_t firstUnbuilt_ = 0;
    std::uint64_t seq_ = 0;
    // One past the byte offset of the last finding handed on in this input,
    // 0 before the first.
    std::uint64_t releasedEnd_ = 0;

    std::array<std::uint64_t, kClassCount> counts_{};
    std::uint64_t total_ = 0;
};

}  // namespace tallix::check
