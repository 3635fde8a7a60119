/*
 * Feeds each block to the checker, which reports through finding(), then either passes the block
 * on untouched or holds it and releases the part already decided. Indices count code points from
 * the start of the input: base_ is the first one not yet written or cut, taken_ the end of what
 * was fed. begin() must come before any text, and finish() writes the rest. In byte mode the held
 * text is UTF-8, so code point indices are turned into byte offsets on writing.
 */
#include "filter/stripper.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/utf8.hpp"

namespace tallix::filter {
namespace {

// Code points given to the checker at a time, so that what is held is
// written on soon after its verdicts are made.
constexpr std::size_t kStep = 4096;

}  // namespace

Stripper::Stripper(check::CheckConfig config, Stage& out) : checker_(std::move(config), *this), out_(out) {}

// Indices restart at 0 for each input, but counts_ is not cleared and so adds up over inputs.
void Stripper::begin(unsigned unitWidth, std::vector<check::AllowRange> allowHere, bool bytes) {
    checker_.begin(unitWidth, 0);
    allowHere_ = std::move(allowHere);
    open_ = true;
    taken_ = 0;
    base_ = 0;
    held_.clear();
    bytes_ = bytes;
    heldBytes_.clear();
    found_.clear();
}

void Stripper::hold(const CodePoint* p, std::size_t n) {
    if (!bytes_) {
        held_.insert(held_.end(), p, p + n);
        return;
    }
    const std::size_t at = heldBytes_.size();
    // Four bytes is the most UTF-8 needs for a code point; the surplus is trimmed once the real
    // length is known.
    heldBytes_.resize(at + 4 * n);
    std::size_t used = at;
    for (std::size_t i = 0; i < n; ++i) used += text::putUtf8(p[i], heldBytes_.data() + used);
    heldBytes_.resize(used);
}

void Stripper::holdBytes(const unsigned char* p, std::size_t n) {
    if (bytes_) {
        heldBytes_.insert(heldBytes_.end(), p, p + n);
        return;
    }
    // Widening byte by byte is right only for ASCII; utf8() comes here in byte mode only.
    for (std::size_t i = 0; i < n; ++i) held_.push_back(p[i]);
}

// Call it after the feed, when found_ already has the block's findings, and before holding the
// block. On true, base_ has moved past the block; on false, the caller must hold it and release.
bool Stripper::takeWhole(std::size_t m) {
    const bool direct = held_.empty() && heldBytes_.empty();
    taken_ += m;
    bool whole = direct && checker_.decidedBefore() == taken_ && found_.empty();
    if (whole) checker_.forEachHeld([&](const check::Finding& f) { whole = whole && !cuts(f, base_, taken_); });
    if (whole) base_ = taken_;
    return whole;
}

void Stripper::codePoints(const CodePoint* p, std::size_t n) {
    while (n > 0) {
        const std::size_t m = std::min(n, kStep);
        checker_.feedBlock(p, m);
        if (takeWhole(m)) {
            out_.codePoints(p, m);
        } else {
            hold(p, m);
            release(checker_.decidedBefore());
        }
        p += m;
        n -= m;
    }
}

void Stripper::ascii(const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const std::size_t m = std::min(n, kStep);
        checker_.feedAscii(p, m);
        if (takeWhole(m)) {
            out_.ascii(p, m);
        } else {
            holdBytes(p, m);
            release(checker_.decidedBefore());
        }
        p += m;
        n -= m;
    }
}

void Stripper::utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) {
    // A block this large goes on as code points in steps, even where nothing is cut.
    if (n > kStep) {
        codePoints(p, n);
        return;
    }
    checker_.feedUtf8Block(bytes, size, p, n);
    if (takeWhole(n)) {
        out_.utf8(bytes, size);
    } else {
        if (bytes_) {
            holdBytes(bytes, size);
        } else {
            hold(p, n);
        }
        release(checker_.decidedBefore());
    }
}

void Stripper::finish() {
    if (open_) {
        // Must precede the release, which takes everything up to taken_ as decided.
        checker_.end();
        release(taken_);
        open_ = false;
    }
    out_.finish();
}

bool Stripper::allowedHere(const check::Finding& f) const {
    return std::any_of(allowHere_.begin(), allowHere_.end(),
                       [&](const check::AllowRange& r) { return f.cp >= r.lo && f.cp <= r.hi; });
}

void Stripper::finding(const check::Finding& f) {
    if (allowedHere(f)) return;
    ++counts_[static_cast<std::size_t>(f.cls)];
    // release() may already have cut this character while the checker still held the finding; it
    // is then below base_ and is only counted.
    if (f.pos.index >= base_) found_.push_back(f.pos.index);
}

void Stripper::release(std::uint64_t before) {
    if (before <= base_) return;
    cuts_.clear();
    std::erase_if(found_, [&](std::uint64_t i) {
        if (i >= before) return false;
        cuts_.push_back(i);
        return true;
    });
    checker_.forEachHeld([&](const check::Finding& f) {
        if (cuts(f, base_, before)) cuts_.push_back(f.pos.index);
    });
    std::sort(cuts_.begin(), cuts_.end());
    // A character with two findings must be cut once: a repeat would make from exceed at, and to -
    // from would wrap in writeHeld.
    cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
    heldAt_ = 0;
    heldAtIndex_ = 0;
    std::size_t from = 0;
    // With base_ 10, cuts 12 and 15 and before 18, the ranges written are 0..2, 3..5 and 6..8,
    // ends excluded.
    for (const std::uint64_t cut : cuts_) {
        const auto at = static_cast<std::size_t>(cut - base_);
        writeHeld(from, at);
        from = at + 1;
    }
    const auto end = static_cast<std::size_t>(before - base_);
    // Needed even when the range is empty: in byte mode it moves heldAt_ past a cut last
    // character, so the erase below drops its bytes too.
    writeHeld(from, end);
    if (bytes_) {
        heldBytes_.erase(heldBytes_.begin(), heldBytes_.begin() + static_cast<std::ptrdiff_t>(heldAt_));
    } else {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(end));
    }
    base_ = before;
}

namespace {

// The byte at which the k-th character from p begins (p: whole characters
// of UTF-8): eight bytes a step, counting the bytes that begin one.
std::size_t skipCharacters(const unsigned char* p, std::size_t n, std::size_t k) {
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::size_t count = text::utf8StartsIn(w);
        // The target begins inside this word, so the byte loop finds it. For k = 10 in ASCII, the
        // first word leaves k = 2 and the answer is byte 10.
        if (count > k) break;
        k -= count;
    }
    for (; i < n; ++i) {
        if ((p[i] & 0xC0) == 0x80) continue;
        if (k == 0) return i;
        --k;
    }
    return n;
}

}  // namespace

void Stripper::writeHeld(std::size_t from, std::size_t to) {
    if (!bytes_) {
        if (to > from) out_.codePoints(held_.data() + from, to - from);
        return;
    }
    // Bytes: from where the last call stood, past the character cut
    // between them, to the end of the range.
    const unsigned char* p = heldBytes_.data();
    const std::size_t n = heldBytes_.size();
    const std::size_t begin = heldAt_ + skipCharacters(p + heldAt_, n - heldAt_, from - heldAtIndex_);
    const std::size_t end = begin + skipCharacters(p + begin, n - begin, to - from);
    if (end > begin) out_.utf8(p + begin, end - begin);
    heldAt_ = end;
    heldAtIndex_ = to;
}

}  // namespace tallix::filter
