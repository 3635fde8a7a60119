// Text without the characters the check reports in some classes: the code
// points go through a Checker of those classes (with the same allow list)
// and are held until every finding about them is made; those found are left
// out, the rest written on. What the checker holds back for its verdicts (a
// word, a joiner waiting for the next character) bounds what is held here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/code_point.hpp"
#include "check/checker.hpp"
#include "check/classes.hpp"
#include "filter/encoder.hpp"

namespace tallix::filter {

class Stripper final : public Stage, private check::FindingSink {
public:
    Stripper(check::CheckConfig config, Stage& out);

    // An input, or a piece of one at a line start, begins; the code points
    // of `allowHere` are kept in it besides those the check allows. With
    // `bytes` (the text goes on as UTF-8), what is held is held as UTF-8
    // and written on as bytes.
    void begin(unsigned unitWidth, std::vector<check::AllowRange> allowHere = {}, bool bytes = false);
    void codePoints(const CodePoint* p, std::size_t n) override;
    void ascii(const unsigned char* p, std::size_t n) override;
    // Code points p[0..n) decoded from the well-formed UTF-8 bytes[0..size):
    // where none of them is left out, the bytes are what goes on.
    void utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n);
    // Ends the input: every verdict is settled, the rest written on, and the
    // next stage finished.
    void finish() override;

    // The characters left out, per class.
    const std::array<std::uint64_t, check::kClassCount>& counts() const { return counts_; }

private:
    void finding(const check::Finding& f) override;
    // Whether a finding is about a code point allowed in this input alone.
    bool allowedHere(const check::Finding& f) const;
    // Whether a finding held back by the checker cuts a code point from `from` on, below `before`.
    bool cuts(const check::Finding& f, std::uint64_t from, std::uint64_t before) const {
        return f.pos.index >= from && f.pos.index < before && !allowedHere(f);
    }
    // After m more code points were given to the checker: whether they can
    // go on as they came (nothing held before them, none cut, all decided).
    bool takeWhole(std::size_t m);
    // Writes on the held code points before index `before`.
    void release(std::uint64_t before);
    // The held code points from base_ + from up to base_ + to, written on.
    void writeHeld(std::size_t from, std::size_t to);
    // Holds code points, or their bytes.
    void hold(const CodePoint* p, std::size_t n);
    void holdBytes(const unsigned char* p, std::size_t n);

    check::Checker checker_;
    Stage& out_;
    bool open_ = false;
    std::uint64_t taken_ = 0;      // code points of the input so far
    std::uint64_t base_ = 0;       // the index of held_[0]
    std::vector<CodePoint> held_;  // taken, not yet written on or left out
    bool bytes_ = false;           // held as UTF-8 in heldBytes_ instead
    std::vector<unsigned char> heldBytes_;
    std::size_t heldAt_ = 0;            // the byte of heldBytes_ where writeHeld stands
    std::size_t heldAtIndex_ = 0;       // and its code point, counted from base_
    std::vector<std::uint64_t> found_;  // indices handed on as findings, still held
    std::vector<std::uint64_t> cuts_;   // the cuts of one release
    std::vector<check::AllowRange> allowHere_;
    std::array<std::uint64_t, check::kClassCount> counts_{};
};

}  // namespace tallix::filter
