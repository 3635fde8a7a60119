#include "filter/stripper.hpp"

#include <algorithm>
#include <utility>

namespace tallix::filter {
namespace {

// Code points given to the checker at a time, so that what is held is
// written on soon after its verdicts are made.
constexpr std::size_t kStep = 4096;

}  // namespace

Stripper::Stripper(check::CheckConfig config, Stage& out) : checker_(std::move(config), *this), out_(out) {}

void Stripper::begin(unsigned unitWidth, std::vector<check::AllowRange> allowHere) {
    checker_.begin(unitWidth, 0);
    allowHere_ = std::move(allowHere);
    open_ = true;
    taken_ = 0;
    base_ = 0;
    held_.clear();
    found_.clear();
}

bool Stripper::takeWhole(std::size_t m) {
    const bool direct = held_.empty();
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
            held_.insert(held_.end(), p, p + m);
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
            for (std::size_t i = 0; i < m; ++i) held_.push_back(p[i]);
            release(checker_.decidedBefore());
        }
        p += m;
        n -= m;
    }
}

void Stripper::utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) {
    if (n > kStep) {
        codePoints(p, n);
        return;
    }
    checker_.feedUtf8Block(bytes, size, p, n);
    if (takeWhole(n)) {
        out_.utf8(bytes, size);
    } else {
        held_.insert(held_.end(), p, p + n);
        release(checker_.decidedBefore());
    }
}

void Stripper::finish() {
    if (open_) {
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
    cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
    std::size_t from = 0;
    for (const std::uint64_t cut : cuts_) {
        const auto at = static_cast<std::size_t>(cut - base_);
        if (at > from) out_.codePoints(held_.data() + from, at - from);
        from = at + 1;
    }
    const auto end = static_cast<std::size_t>(before - base_);
    if (end > from) out_.codePoints(held_.data() + from, end - from);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(end));
    base_ = before;
}

}  // namespace tallix::filter
