// A normalization form as a stream: code points go in as they come and
// leave in the form as soon as nothing that follows can change them. The
// text is cut before each character that is a starter with the quick-check
// value "yes" in the form (nothing before it can reorder or compose across
// it); a segment between two such cuts whose characters are all "yes" and
// whose marks are in canonical order is already in the form and is written
// as it came; any other is normalized whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/code_point.hpp"
#include "filter/encoder.hpp"
#include "measure/kind.hpp"
#include "measure/normalize.hpp"

namespace tallix::filter {

// Per form: which characters the text may be cut before, in the shapes the
// UTF-8 scan reads them (normalizer.cpp).
struct CutTables;

class Normalizer final : public Stage {
public:
    // A segment that grows to this many code points without a cut (a run of
    // combining marks) is normalized and written in parts of this size, so
    // memory stays bounded; no text shorter than that is affected.
    static constexpr std::size_t kSegmentLimit = std::size_t{1} << 14;

    Normalizer(measure::Form form, Stage& out);

    void codePoints(const CodePoint* p, std::size_t n) override;
    void ascii(const unsigned char* p, std::size_t n) override;
    // The bytes of characters the text may be cut before go on as they are;
    // only the others are decoded.
    void utf8(const unsigned char* p, std::size_t n) override;
    // Writes the segment held and finishes the next stage.
    void finish() override;

private:
    // Whether the text may be cut before a character of kind k.
    bool cutBefore(const measure::Kind& k) const { return k.ccc == 0 && ((k.qc >> shift_) & 3u) == 0; }
    void take(CodePoint c, const measure::Kind& k);
    // The first character of a segment, a starter with "yes" in the form.
    void start(CodePoint c) {
        segment_.push_back(c);
        starter_ = true;
        if (composes_ && c >= decompBelow_ && ((measure::kindOf(c).qc >> decompShift_) & 3u) != 0) decompose_ = true;
    }
    void writeSegment();
    // Hands bytes or code points on: gathered while staging_, else at once.
    void emit(const unsigned char* p, std::size_t n);
    void emit(const CodePoint* p, std::size_t n);
    void flushStaged();
    // The characters p[i..j), each one the text may be cut before.
    void plainSpan(const unsigned char* p, std::size_t i, std::size_t j);

    measure::Form form_;
    unsigned shift_;
    // Below this every code point is a starter with "yes" in the form.
    CodePoint plainBelow_;
    const CutTables& tables_;
    Stage& out_;
    std::vector<CodePoint> segment_;  // since the last cut
    std::vector<CodePoint> scratch_;
    // The most bytes of UTF-8 whose stops are found at once, and the stops.
    static constexpr std::size_t kStopSpan = 4096;
    std::array<std::uint16_t, kStopSpan> stops_;
    // The bytes a call of utf8 writes, gathered; spans at least
    // kStageDirect long go on by themselves.
    static constexpr std::size_t kStageDirect = 256;
    std::array<unsigned char, 8192> stage_;
    std::size_t staged_ = 0;
    bool staging_ = false;
    measure::CompositionCache compositions_;
    bool suspect_ = false;  // the segment must be normalized
    bool starter_ = false;  // it begins with a starter that is "yes" in the form
    // For NFC and NFKC: the segment is not decomposed and ordered already,
    // so composing it is not enough.
    bool decompose_ = false;
    std::uint8_t lastCcc_ = 0;
    bool composes_;         // NFC or NFKC
    unsigned decompShift_;  // the quick-check bits of NFD or NFKD
    CodePoint decompBelow_;
};

}  // namespace tallix::filter
