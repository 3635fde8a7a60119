#include "check/checker.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/code_point.hpp"
#include "check/kernels.hpp"
#include "check/own_classes.hpp"
#include "measure/normcheck.hpp"
#include "text/utf8.hpp"
#include "ucd/check_table.hpp"

namespace tallix::check {

using namespace ucd::check::flags;
using ucd::check::info;
using ucd::check::infoBits;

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
    case Reason::ReadsAs: {
        std::string s = "reads as '";
        s.append(f.skeleton).push_back('\'');
        return s;
    }
    case Reason::NotAscii: return "not ASCII in one word";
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
    : classes_(config.classes),
      allow_(std::move(config.allow)),
      contexts_(config.contexts),
      lineHashes_(config.lineHashes),
      sink_(sink),
      plainAbove_((classes_ & (bit(Class::Nonascii) | bit(Class::Spaces))) == 0 &&
                  config.scripts != ScriptLevel::Ascii),
      nfc_((classes_ & bit(Class::Nfc)) != 0),
      words_((classes_ & bit(Class::Confusable)) != 0, (classes_ & bit(Class::Invisible)) != 0, config.scripts),
      nfcWatch_(nfc_),
      inlineAllow_(config.inlineAllow) {
    kernels_ = runKernels(selectRun(config.vectors ? RunLevel::Avx512 : RunLevel::Portable));
}

void Checker::begin(unsigned unitBytes, std::uint64_t start, scan::LegacyLengths* legacy) {
    cur_.begin(unitBytes, start, legacy);
    state_ = 0;
    bidi_.clear();
    nfcWatch_.begin();
    nfcSettled_ = false;
    releasedEnd_ = 0;
    heldLine_ = 0;
    clearLine_ = 0;
    lineKinds_ = 0;
    if (nfc_) state_ |= kNfcOpen;
}

void Checker::end() {
    if (nfc_) {
        if (const auto found = nfcWatch_.finish()) nfcFound(*found);
    }
    cur_.sync();
    lineEnd();
    release(false);
    while (!queue_.empty()) release(true);
    state_ = 0;
}

bool Checker::allowed(CodePoint c) const {
    return std::any_of(allow_.begin(), allow_.end(), [c](const AllowRange& r) { return c >= r.lo && c <= r.hi; });
}

void Checker::feedBlock(const CodePoint* p, std::size_t n) {
    block_ = p;
    blockSize_ = n;
    blockBase_ = cur_.index;
    feedBlockIn(p, n);
    block_ = nullptr;
}

void Checker::feedUtf8Block(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) {
    blockBytes_ = bytes;
    blockBytesSize_ = size;
    blockExtraEnd_ = cur_.extra + (size - n);
    blockLooked_ = false;
    feedBlock(p, n);
    blockBytes_ = nullptr;
}

void Checker::feedBlockIn(const CodePoint* p, std::size_t n) {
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
                cur_.moveOver(p, i, j);
                i = j;
                if (i == n) break;
            }
        }
        if (state_ == 0 && plainAbove_ && !words_.confusable) {
            i = unwatchedRun(p, i, n);
            if (i == n) break;
        } else if ((state_ & ~kWordOpen) == 0 && plainAbove_ && words_.confusable &&
                   ((state_ & kWordOpen) == 0 || (!words_.givenUp && !words_.emptied))) {
            i = plainRun(p, i, n, true);
            if (i == n) break;
        } else if (state_ == kQueued && plainAbove_ && words_.confusable) {
            // Findings wait for the rest of their line's cut: the characters
            // up to where the next cut is due change nothing else.
            const std::size_t end = i + static_cast<std::size_t>(std::min<std::uint64_t>(n - i, untilDue()));
            i = plainRun(p, i, end, false);
            state_ |= kQueued;
            cur_.sync();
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
                cur_.moveOver(p, i, j);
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

std::uint64_t Checker::untilDue() const {
    if (heldLine_ != 0) {
        // The held line is read for marks before the window lets go of it.
        const std::uint64_t read = cur_.index - markedTo_;
        const std::uint64_t due = Cursor::kRing / 2 > read ? Cursor::kRing / 2 - read : 0;
        if (due == 0) return 0;
        const std::uint64_t column = cur_.index - cur_.lineStart;
        for (std::size_t k = firstUnbuilt_; k < queue_.size(); ++k) {
            const Entry& e = queue_[k];
            if (e.built) continue;
            const std::uint64_t cut = e.f.pos.column + kContextSide + 1;
            return std::min(due, cut > column ? cut - column : 0);
        }
        return due;
    }
    const std::uint64_t column = cur_.index - cur_.lineStart;
    for (std::size_t k = firstUnbuilt_; k < queue_.size(); ++k) {
        const Entry& e = queue_[k];
        if (e.built) continue;
        // buildDue makes its cut once the line reaches this column.
        const std::uint64_t due = e.f.pos.column + kContextSide + 1;
        return due > column ? due - column : 0;
    }
    return UINT64_MAX;
}

void Checker::nfcStep(CodePoint c) {
    if (const auto found = nfcWatch_.step(c, cur_.where())) nfcFound(*found);
}

void Checker::nfcFound(const NfcWatch::Found& found) {
    state_ &= ~kNfcOpen;
    nfcSettled_ = true;
    // Once per character: one reported under another class stays so,
    // whether it is still held or already handed on. Findings wait for the
    // answer (NfcWatch::waits); only a queue forced out when full can have
    // handed on one after this place, and then the nfc finding is left out
    // rather than written out of order.
    if (found.pos.byte < releasedEnd_) return;
    for (const Entry& e : queue_) {
        if (e.f.pos.byte == found.pos.byte) return;
    }
    if (report(found.cp, bit(Class::Nfc), found.reason, found.pos) == 0 || queue_.empty()) return;
    // Into input order among the findings still held.
    std::size_t k = queue_.size() - 1;
    while (k > 0 && queue_[k - 1].f.pos.byte > found.pos.byte) {
        std::swap(queue_[k - 1], queue_[k]);
        --k;
    }
    // Held with a word's findings when it sits among them.
    queue_[k].blocked = k + 1 < queue_.size() ? queue_[k + 1].blocked : queue_[k].blocked;
    firstUnbuilt_ = std::min(firstUnbuilt_, k);
}

void Checker::slow(CodePoint c) {
    // Every control comes this way, never by the shortcuts.
    if (c == 0) ++cur_.nuls[cur_.index & 3];
    if ((state_ & kNfcOpen) != 0) nfcStep(c);
    if ((state_ & kLineWatch) != 0 && c >= 0x80 && (info(c).flags & kUnlike) != 0) dropLineWatch();
    cur_.sync();
    const Position p{cur_.line, cur_.column + 1, cur_.byte, cur_.index};
    if (c == 0 && cur_.nuls[0] + cur_.nuls[1] + cur_.nuls[2] + cur_.nuls[3] == 1) [[unlikely]]
        cur_.firstNul = p;
    cur_.ring[cur_.index % Cursor::kRing] = static_cast<char32_t>(c);
    ++cur_.index;
    cur_.extra += cur_.extraBytes(c);
    cur_.byte = cur_.start + cur_.index * cur_.asciiUnit + cur_.extra;
    if (c >= 0x80 && (state_ & ~(kWordOpen | kQueued)) == 0 && plainAbove_) {
        const Info inf = info(c);
        if ((inf.flags & (kShown | kPictographic)) == 0) {
            // A character above ASCII with no class of its own: only words
            // need it.
            ++cur_.column;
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
            cur_.lineStart = cur_.index;
            return;
        }
        lineEnd();
        if (c == '\r') state_ |= kAfterCR;
        return;
    }
    ++cur_.column;
    // The character before it on the line (the inline paths do not note it).
    const CodePoint prevCp = cur_.column > 1 ? cur_.at(cur_.column - 1) : 0;
    const Info prev = cur_.column > 1 ? info(prevCp) : Info{0, 0};
    const Info inf = info(c);
    if ((state_ & kPendingJoiner) != 0) settleJoiner(&inf);

    const bool emojiBefore = (state_ & kEmoji) != 0;
    const bool emojiNow = InvisibleContext::emojiAfter(c, inf, emojiBefore);

    if (InvisibleContext::isJoiner(c)) {
        // Decided by the character that follows.
        if ((state_ & kWordOpen) != 0) wordEnd();
        invisible_.holdJoiner({c, p, prev, emojiBefore});
        state_ |= kPendingJoiner;
    } else {
        ClassSet mask = ownClasses(c, inf.flags);
        Reason reason = Reason::None;
        if ((inf.flags & kInvisible) != 0) {
            const InvisibleContext::Verdict v = invisible_.invisible(c, inf.flags, prevCp, prev, emojiBefore);
            reason = v.reason;
            if (!v.fits) mask |= bit(Class::Invisible);
        }

        if ((inf.flags & kWord) != 0) {
            if (c < 0x80) {
                if ((state_ & kWordOpen) != 0) {
                    ++words_.len;
                    words_.ascii = true;
                    if (c > '9') wordSet(c, inf.set, p);
                    if (words_.tooLong()) wordGiveUp();
                }
            } else if (words_.confusable) {
                wordChar(c, inf, p);
            }
        } else if ((state_ & kWordOpen) != 0) {
            wordEnd();
        }

        const bool opener = BidiNesting::isOpener(c);
        const std::uint64_t seq = mask != 0 ? report(c, mask, reason, p, opener && bidi_.room()) : 0;
        if ((inf.flags & kBidi) != 0) bidi_.step(c, seq, [this](std::uint64_t closed) { closeBidi(closed); });
    }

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
    if ((state_ & kLineWatch) != 0) {
        // A line of ASCII words besides: the words read as ASCII stay.
        state_ &= ~kLineWatch;
        for (Entry& e : queue_) e.waitLine = false;
    }
    bidi_.lineEnd([this](std::uint64_t seq) {
        if (seq == 0) return;
        for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
            if (it->seq == seq) {
                it->waitBidi = false;
                if (it->f.reason == Reason::None) it->f.reason = Reason::StillOpen;
                break;
            }
        }
    });
    if (heldLine_ != 0) {
        markRead(true);
        dropAllowed();
        heldLine_ = 0;
    }
    if ((state_ & kQueued) != 0) {
        buildDue(true);
        release(false);
    }
    ++cur_.line;
    cur_.column = 0;
    cur_.lineStart = cur_.index;
    lineKinds_ = 0;
    state_ &= ~kEmoji;
}

void Checker::settleJoiner(const Info* next) {
    state_ &= ~kPendingJoiner;
    const InvisibleContext::Joiner& j = invisible_.joiner();
    const bool fits = invisible_.joinerFits(next);
    const ClassSet mask = (fits ? 0 : bit(Class::Invisible)) | bit(Class::Nonascii);
    report(j.cp, mask, fits ? Reason::None : Reason::NoSequence, j.pos);
}

void Checker::wordChar(CodePoint c, const Info& inf, const Position& p) {
    lineKinds_ |= inf.flags;
    if ((state_ & kWordOpen) == 0) {
        state_ |= kWordOpen;
        words_.open(cur_, p);
    }
    words_.above(inf);
    if (words_.level == ScriptLevel::Ascii) {
        if (const auto f = words_.notAscii(c, p)) report(f->cp, bit(Class::Confusable), f->reason, f->pos);
    }
    if (inf.set != 0 && inf.set != words_.set) wordSet(c, inf.set, p);
    if (words_.tooLong()) wordGiveUp();
}

void Checker::wordSet(CodePoint c, std::uint16_t set, const Position& p) {
    if (const auto f = words_.addSet(c, set, p)) report(f->cp, bit(Class::Confusable), f->reason, f->pos);
}

void Checker::wordGiveUp() {
    // Too long to wait for: the mixed-script verdict now, and nothing held.
    std::vector<Finding> decided;
    if (auto f = words_.giveUp()) decided.push_back(std::move(*f));
    merge(decided);
}

void Checker::wordEnd() {
    state_ &= ~kWordOpen;
    if (words_.givenUp) return;
    // Look-alikes alone after a word of another script on the line: ordinary
    // text, whatever they spell.
    if (words_.lookAlikesAlone() && (lineKinds_ & kUnlike) != 0) {
        merge({});
        return;
    }
    merge(words_.decide(cur_));
}

bool Checker::lineOfAscii(const Position& wordStart, std::uint32_t length) const {
    // Every word character above ASCII before the word on its line looks
    // like ASCII; the line up to the word's end must be in the window.
    if (wordStart.column + length > Cursor::kRing) return false;
    for (std::uint64_t col = 1; col < wordStart.column; ++col) {
        const CodePoint c = cur_.at(col);
        if (c >= 0x80 && (info(c).flags & kUnlike) != 0) return false;
    }
    return true;
}

void Checker::dropLineWatch() {
    // A word of another script on the line: the words read as ASCII are
    // ordinary text.
    state_ &= ~kLineWatch;
    for (Entry& e : queue_) {
        if (!e.waitLine) continue;
        e.waitLine = false;
        --counts_[static_cast<std::size_t>(e.f.cls)];
        if (e.restore) {
            // Back to the class it was found under before.
            e.f.cls = e.wasCls;
            e.f.reason = e.wasReason;
            e.f.skeleton = e.wasSkeleton;
            ++counts_[static_cast<std::size_t>(e.f.cls)];
        } else {
            e.dropped = true;
            --total_;
        }
    }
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
        const bool readsAs = d.reason == Reason::ReadsAs;
        if (readsAs && !lineOfAscii(d.pos, words_.len)) continue;
        bool replaced = false;
        for (std::size_t i = first; i < queue_.size(); ++i) {
            Entry& e = queue_[i];
            if (e.f.pos.byte == d.pos.byte) {
                // Found under another class already: kept, in case its line
                // shows the word as ordinary text.
                if (readsAs) {
                    e.wasCls = e.f.cls;
                    e.wasReason = e.f.reason;
                    e.wasSkeleton = e.f.skeleton;
                    e.restore = true;
                    e.waitLine = true;
                    state_ |= kLineWatch;
                }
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
        if (readsAs) {
            e.waitLine = true;
            state_ |= kLineWatch;
        }
        ++counts_[static_cast<std::size_t>(Class::Confusable)];
        ++total_;
        if (inlineAllow_) holdLine(d.pos);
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
    e.blocked = (state_ & kWordOpen) != 0 && !words_.givenUp;
    e.built = !contexts_;
    if (contexts_ && spare_.size() >= 2) {
        e.f.context = std::move(spare_.back());
        spare_.pop_back();
        e.f.caretPad = std::move(spare_.back());
        spare_.pop_back();
    }
    ++counts_[static_cast<std::size_t>(cls)];
    ++total_;
    queue_.push_back(std::move(e));
    state_ |= kQueued;
    if (inlineAllow_) holdLine(p);
    if (queue_.size() > kMaxPending) {
        if ((state_ & kWordOpen) != 0 && !words_.givenUp) wordGiveUp();
        release(true);
    }
    return seq_;
}

void Checker::buildDue(bool lineEnded) {
    std::size_t i = firstUnbuilt_;
    for (; i < queue_.size(); ++i) {
        Entry& e = queue_[i];
        if (e.built) continue;
        if (!lineEnded && e.f.pos.column + kContextSide >= cur_.column) break;
        buildContext(e);
    }
    firstUnbuilt_ = i;
}

void Checker::buildContext(Entry& e) {
    e.built = true;
    const std::uint64_t col = e.f.pos.column;
    const std::uint64_t oldest = cur_.column >= Cursor::kRing ? cur_.column - Cursor::kRing + 1 : 1;
    if (e.f.pos.line != cur_.line || col < oldest || col > cur_.column) {
        e.f.context.assign(1, '<');
        e.f.context.append(formatCodePoint(e.f.cp)).push_back('>');
        if (lineHashes_) {
            std::string cut;
            text::appendUtf8(cut, e.f.cp);
            e.f.lineHash = lineHash(cut);
        }
        return;
    }
    const std::uint64_t lo = std::max(col > kContextSide ? col - kContextSide : 1, oldest);
    const std::uint64_t hi = std::min(cur_.column, col + kContextSide);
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
    // The cut's code points and their flags, looked up once.
    constexpr std::size_t kCut = 2 * kContextSide + 1;
    const auto m = static_cast<std::size_t>(hi - lo + 1);
    CodePoint cps[kCut];
    std::uint32_t flagsOf[kCut];
    for (std::size_t x = 0; x < m; ++x) {
        cps[x] = cur_.at(lo + x);
        flagsOf[x] = infoBits(static_cast<std::uint32_t>(cps[x]));
    }
    // Whether the run of word characters (within the cut) that holds x
    // holds ASCII letters or digits: its look-alikes are shown escaped.
    // Worked out when a look-alike asks, once a run.
    std::size_t runFrom = 0;
    std::size_t runTo = 0;
    bool runAscii = false;
    const auto asciiRun = [&](std::size_t x) {
        if (x < runFrom || x >= runTo) {
            runFrom = x;
            runTo = x + 1;
            while (runFrom > 0 && (flagsOf[runFrom - 1] & kWord) != 0) --runFrom;
            while (runTo < m && (flagsOf[runTo] & kWord) != 0) ++runTo;
            runAscii = false;
            for (std::size_t k = runFrom; k < runTo; ++k) runAscii = runAscii || cps[k] < 0x80;
        }
        return runAscii;
    };
    constexpr std::uint32_t kEscaped = kShown | kUnprintable | kZeroWidth | kSkeleton;
    const auto colAt = static_cast<std::size_t>(col - lo);
    // A code point shown by its number; answers the label's width.
    const auto label = [&](CodePoint c) __attribute__((always_inline)) {
        const std::size_t at = cn;
        ctx[cn++] = '<';
        cn = static_cast<std::size_t>(writeCodePoint(ctx + cn, c) - ctx);
        ctx[cn++] = '>';
        return cn - at;
    };
    // A code point other than the finding; answers its width.
    const auto put = [&](std::size_t x) __attribute__((always_inline)) {
        const CodePoint c = cps[x];
        const auto u = static_cast<std::uint32_t>(c);
        const std::uint32_t flags = flagsOf[x];
        // Printable ASCII shows as itself, one column wide.
        if (u - 0x20 < 0x5F && (flags & kEscaped) == 0) {
            ctx[cn++] = static_cast<char>(u);
            return std::size_t{1};
        }
        // The controls of ASCII are unprintable in the table, the tab too;
        // what has a class of its own, shows nothing by itself or joins the
        // character before is shown by its number, and so are look-alikes
        // in a word of ASCII (or right after one).
        bool inAsciiWord = false;
        if ((flags & kSkeleton) != 0) {
            if ((flags & kWord) != 0) {
                inAsciiWord = asciiRun(x);
            } else if (x > 0 && (flagsOf[x - 1] & kWord) != 0) {
                inAsciiWord = asciiRun(x - 1);
            }
        }
        if (((u != '\t') & ((flags & (kShown | kUnprintable | kZeroWidth)) != 0)) | inAsciiWord) return label(c);
        if (u < 0x80) {
            ctx[cn++] = static_cast<char>(u);
            return std::size_t{1};
        }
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
        return std::size_t{(flags & kWide) != 0 ? 2u : (flags & kZeroWidth) != 0 ? 0u : 1u};
    };
    // Up to the finding; the caret's pad is as wide as what is shown, a tab
    // for a tab.
    std::size_t widths[kCut];
    std::size_t padWidth = 0;
    bool tabs = false;
    for (std::size_t x = 0; x < colAt; ++x) {
        widths[x] = put(x);
        padWidth += widths[x];
        tabs = tabs || cps[x] == '\t';
    }
    if (!tabs) {
        std::memset(pad + pn, ' ', padWidth);
        pn += padWidth;
    } else {
        for (std::size_t x = 0; x < colAt; ++x) {
            if (cps[x] == '\t') {
                pad[pn++] = '\t';
            } else {
                std::memset(pad + pn, ' ', widths[x]);
                pn += widths[x];
            }
        }
    }
    label(cps[colAt]);
    for (std::size_t x = colAt + 1; x < m; ++x) put(x);
    if (hi < cur_.column) {
        std::memcpy(ctx + cn, "...", 3);
        cn += 3;
    }
    e.f.context.assign(ctx, cn);
    e.f.caretPad.assign(pad, pn);
    if (lineHashes_) {
        std::string cut;
        for (std::uint64_t k = lo; k <= hi; ++k) text::appendUtf8(cut, cur_.at(k));
        e.f.lineHash = lineHash(cut);
    }
}

void Checker::holdLine(const Position& p) {
    if (heldLine_ == cur_.line || clearLine_ == cur_.line || p.line != cur_.line) return;
    if (lineClear()) {
        clearLine_ = cur_.line;
        return;
    }
    // The line's findings wait for its end; what it holds so far is read
    // for marks now.
    heldLine_ = cur_.line;
    marks_.clear();
    markedTo_ = cur_.lineStart;
    markRead(false);
}

namespace {

// Whether a[0..n) holds "x-", without a branch per character.
template <class Char>
bool holdsPair(const Char* a, std::size_t n) {
    unsigned found = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        found |= static_cast<unsigned>(a[k] == static_cast<Char>('x')) &
                 static_cast<unsigned>(a[k + 1] == static_cast<Char>('-'));
    }
    return found != 0;
}

}  // namespace

bool Checker::lineClear() {
    if (block_ == nullptr || cur_.index < blockBase_ || cur_.index - blockBase_ > blockSize_) return false;
    // A mark holds "x-": only a line with that pair needs a closer look.
    static_assert(InlineAllow::kMark.find(U"x-") != std::u32string_view::npos);
    // The line's end in the block, sixteen code points at a time first.
    const auto next = static_cast<std::size_t>(cur_.index - blockBase_);
    const CodePoint* p = block_;
    const std::uint64_t oldest = cur_.index > Cursor::kRing ? cur_.index - Cursor::kRing : 0;
    const std::uint64_t from = std::max(cur_.lineStart, oldest);
    if (blockBytes_ != nullptr) {
        // From the block's bytes, once a block: whether it holds the pair
        // anywhere, and where its last line ends.
        if (!blockLooked_) {
            blockLooked_ = true;
            blockPair_ = false;
            const unsigned char* end = blockBytes_ + blockBytesSize_;
            for (const unsigned char* dash = blockBytes_ + 1; dash < end && !blockPair_; ++dash) {
                dash = static_cast<const unsigned char*>(std::memchr(dash, '-', static_cast<std::size_t>(end - dash)));
                if (dash == nullptr) break;
                blockPair_ = dash[-1] == 'x';
            }
            // Its last line end, found in its bytes: the code points after
            // it are the bytes there that begin a character.
            const auto* lf = static_cast<const unsigned char*>(::memrchr(blockBytes_, '\n', blockBytesSize_));
            const auto* cr = static_cast<const unsigned char*>(::memrchr(blockBytes_, '\r', blockBytesSize_));
            const unsigned char* last = lf == nullptr || (cr != nullptr && cr > lf) ? cr : lf;
            blockLastEnd_ = last == nullptr
                                ? SIZE_MAX
                                : blockSize_ - 1 - text::utf8Starts(last + 1, static_cast<std::size_t>(end - last - 1));
        }
        if (blockLastEnd_ == SIZE_MAX || blockLastEnd_ < next) return false;
        if (!blockPair_) {
            // Only what came before the block is left to look at, up to
            // a pair across its start.
            bool pair = false;
            char32_t after = static_cast<char32_t>(p[0]);
            for (std::uint64_t k = blockBase_; k > from && !pair; --k) {
                const char32_t c = cur_.ring[(k - 1) % Cursor::kRing];
                pair = c == U'x' && after == U'-';
                after = c;
            }
            return !pair;
        }
    }
    std::size_t end = next;
    for (; blockSize_ - end >= 16; end += 16) {
        unsigned stop = 0;
        for (std::size_t k = 0; k < 16; ++k) {
            stop |= static_cast<unsigned>(p[end + k] == '\n') | static_cast<unsigned>(p[end + k] == '\r');
        }
        if (stop != 0) break;
    }
    while (end < blockSize_ && p[end] != '\n' && p[end] != '\r') ++end;
    if (end == blockSize_) return false;
    // The line read so far, as far back as the window goes, then the block
    // up to the line's end; a pair may straddle the window's wrap and the
    // block's start.
    const std::uint64_t back = cur_.index - from;
    const auto first = static_cast<std::size_t>(from % Cursor::kRing);
    const std::size_t span = std::min<std::size_t>(back, Cursor::kRing - first);
    const char32_t* ring = cur_.ring.data();
    bool pair = holdsPair(p + next, end - next) || holdsPair(ring + first, span) ||
                holdsPair(ring, static_cast<std::size_t>(back) - span);
    if (span < back) pair = pair || (ring[Cursor::kRing - 1] == U'x' && ring[0] == U'-');
    if (back > 0 && next < end) pair = pair || (ring[(cur_.index - 1) % Cursor::kRing] == U'x' && p[next] == '-');
    if (!pair) return true;
    // The pair is there: the mark looked for in full.
    const std::uint64_t size = back + (end - next);
    const auto at = [&](std::uint64_t k) -> char32_t {
        return k < back ? cur_.ring[(from + k) % Cursor::kRing]
                        : static_cast<char32_t>(p[next + static_cast<std::size_t>(k - back)]);
    };
    const std::u32string_view mark = InlineAllow::kMark;
    for (std::uint64_t k = 0; k + mark.size() <= size; ++k) {
        if (at(k) != mark[0]) continue;
        std::size_t m = 1;
        while (m < mark.size() && at(k + m) == mark[m]) ++m;
        if (m == mark.size()) return false;
    }
    return true;
}

void Checker::markRead(bool lineEnded) {
    const std::uint64_t oldest = cur_.index > Cursor::kRing ? cur_.index - Cursor::kRing : 0;
    const std::uint64_t from = std::max({markedTo_, cur_.lineStart, oldest});
    const auto n = static_cast<std::size_t>(cur_.index - from);
    // Most lines hold no mark: up to the first place one could start (the
    // whole mark, or its start cut by the end of what is read) nothing is
    // copied or parsed.
    const std::u32string_view mark = InlineAllow::kMark;
    std::size_t at = 0;
    for (; at < n; ++at) {
        if (cur_.ring[(from + at) % Cursor::kRing] != mark[0]) continue;
        std::size_t k = 1;
        while (k < mark.size() && at + k < n && cur_.ring[(from + at + k) % Cursor::kRing] == mark[k]) ++k;
        if (k == mark.size() || at + k == n) break;
    }
    if (at == n) {
        markedTo_ = from + n;
        return;
    }
    char32_t text[Cursor::kRing];
    for (std::size_t k = at; k < n; ++k) text[k - at] = cur_.ring[(from + k) % Cursor::kRing];
    std::size_t read = marks_.read(text, n - at, lineEnded);
    // A list as long as the window is read no further.
    if (read == 0 && at == 0 && n == Cursor::kRing) read = 1;
    markedTo_ = from + at + read;
}

void Checker::dropAllowed() {
    if (!marks_.any()) return;
    const auto allowedHere = [this](const Entry& e) {
        return e.f.pos.line == heldLine_ && marks_.allows(e.f.cp, e.f.cls);
    };
    for (const Entry& e : queue_) {
        if (!allowedHere(e)) continue;
        --counts_[static_cast<std::size_t>(e.f.cls)];
        --total_;
    }
    std::erase_if(queue_, allowedHere);
    firstUnbuilt_ = 0;
    while (firstUnbuilt_ < queue_.size() && queue_[firstUnbuilt_].built) ++firstUnbuilt_;
}

void Checker::release(bool force) {
    if (heldLine_ != 0 && cur_.index - markedTo_ >= Cursor::kRing / 2) markRead(false);
    while (!queue_.empty()) {
        Entry& e = queue_.front();
        // The findings of a line read for marks wait for its end.
        if (!force && e.f.pos.line == heldLine_) break;
        // A finding at or after the start of a segment whose NFC answer is
        // still to come waits for it: the nfc finding may belong before it.
        if (!force && (state_ & kNfcOpen) != 0 && nfcWatch_.waits(e.f.pos)) break;
        if (e.dropped) {
            queue_.pop_front();
            if (firstUnbuilt_ > 0) --firstUnbuilt_;
            continue;
        }
        if (e.waitBidi || e.waitLine || e.blocked || !e.built) {
            if (!force) break;
            force = false;
            if (!e.built) buildContext(e);
            e.waitBidi = false;
            e.waitLine = false;
            e.blocked = false;
        }
        sink_.finding(e.f);
        releasedEnd_ = e.f.pos.byte + 1;
        if (contexts_ && spare_.size() < kSpare) {
            spare_.push_back(std::move(e.f.caretPad));
            spare_.push_back(std::move(e.f.context));
        }
        queue_.pop_front();
        if (firstUnbuilt_ > 0) --firstUnbuilt_;
    }
    if (queue_.empty()) state_ &= ~kQueued;
}

}  // namespace tallix::check
