// The units people count in, over one input at a time: bytes, code points,
// grapheme clusters, words, lines, display width, and whether the text is
// in each normalization form. Fed code points in order; every input ends
// with finishInput(), which answers that input's result and starts afresh,
// so no cluster, word or line spans two inputs. Results of consecutive
// inputs (or pieces) combine with merge(), in input order.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "measure/grapheme.hpp"
#include "measure/kind.hpp"
#include "measure/normcheck.hpp"
#include "measure/width.hpp"
#include "measure/word.hpp"

namespace tallix::measure {

struct FormResult {
    Verdict verdict = Verdict::Yes;
    std::string name;  // where, unless the verdict is Yes: the input's name,
    Position at;       // and the line and column there

    // "NAME:LINE:COLUMN".
    std::string position() const { return name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column); }
};

struct MeasureResult {
    std::uint64_t bytes = 0;
    std::uint64_t codePoints = 0;
    std::uint64_t graphemes = 0;
    std::uint64_t words = 0;
    std::uint64_t lines = 0;
    std::uint64_t widestLine = 0;          // columns
    std::uint64_t width = 0;               // columns of all lines together
    std::array<FormResult, kForms> forms;  // NFC, NFD, NFKC, NFKD

    // Adds the result of what was read after this: counts add up, the
    // widest line is the wider, and per form the first answer other than
    // Yes (in input order) stands.
    void merge(const MeasureResult& later);

    // Adds the result of the piece of the same input that follows this one,
    // which began at a line start: its positions move down by this result's
    // lines.
    void follow(MeasureResult later);
};

class Measures {
public:
    // `ambiguous`: how wide East Asian Ambiguous characters count.
    explicit Measures(AmbiguousWidth ambiguous = AmbiguousWidth::Narrow) : ambiguous_(ambiguous) {}

    AmbiguousWidth ambiguous() const { return ambiguous_; }

    // Counts one code point of the current input (0..0x10FFFF).
    void add(CodePoint c) {
        ++codePoints_;
        if (c < 0x80) [[likely]] {
            stepAscii(c);
        } else {
            addOther(c);
        }
    }

    // Counts a run of code points of the current input. Runs of ASCII take
    // a path of their own that keeps its state in registers.
    void add(std::span<const CodePoint> run);

    // Counts a run of ASCII bytes (each below 0x80) of the current input,
    // each one code point, as add() would. Long runs are measured 64 bytes
    // at a time, with no table lookup per byte.
    void addAscii(std::span<const unsigned char> bytes);

    // Ends the current input, named `name` in positions, which was `bytes`
    // long (a byte-order mark included). Answers its result; the next code
    // point starts a new input.
    MeasureResult finishInput(std::string_view name, std::uint64_t bytes);

private:
    void stepAscii(CodePoint c) {
        const Kind& k = tables::kKinds[tables::kStage2[c]];  // block 0 holds U+0000..U+007F
        if (graphemes_.next(k)) {
            ++clusters_;
            startCluster(k, c);
        } else {
            extendCluster(k, c);
        }
        words_.next(k, [this](std::uint64_t, bool wordy) { wordCount_ += wordy; });
        if (c == '\n' || c == '\r') {
            lineEnd(c);
        } else {
            lineOpen_ = true;
            afterCR_ = false;
            norm_.ascii(c, {line_, column_++});
        }
    }

    void addOther(CodePoint c);
    bool addPlain(std::uint8_t number, CodePoint c);
    void addKind(const Kind& k, CodePoint c);
    template <class Unit>
    void addAsciiRun(const Unit* p, std::size_t n);
    // Runs of ASCII in blocks (kernels of the CPU family
    // "measure-ascii-blocks", each with its own classifier, in measures.cpp).
    template <class Classify>
    void addAsciiBlocks(const unsigned char* p, std::size_t n);
    friend struct AsciiBlockKernels;
    void takeAsciiEnd(CodePoint last);
    void startCluster(const Kind& k, CodePoint c);
    void extendCluster(const Kind& k, CodePoint c);
    void lineEnd(CodePoint c);

    AmbiguousWidth ambiguous_;
    std::uint64_t codePoints_ = 0;
    std::uint64_t clusters_ = 0;
    std::uint64_t wordCount_ = 0;
    std::uint64_t lineEnds_ = 0;
    std::uint64_t line_ = 1;    // of the next code point
    std::uint64_t column_ = 1;  // of the next code point, in code points
    std::uint64_t lineWidth_ = 0;
    std::uint64_t widest_ = 0;
    std::uint64_t width_ = 0;
    bool lineOpen_ = false;  // a code point after the last line end
    bool afterCR_ = false;

public:
    // The cluster being read: its width so far, and what may widen it. A
    // cluster takes no column when it holds only controls, marks and
    // default-ignorable characters; two when its first character is wide or
    // it is an emoji presentation sequence (a character and U+FE0F, a flag
    // of two regional indicators, a keycap, an emoji ZWJ sequence); one
    // otherwise (East Asian Ambiguous characters are wide when they are
    // drawn wide). A tab moves to the next multiple of eight.
    struct Cluster {
        std::uint8_t width = 0;
        bool firstWide = false;
        bool visible = false;
        bool emoji = false;
        bool afterZwj = false;
        std::uint8_t regional = 0;

        // Starts a cluster with c, of kind k, on a line `lineWidth` wide so
        // far; answers the line's new width.
        std::uint64_t start(const Kind& k, CodePoint c, std::uint64_t lineWidth, AmbiguousWidth ambiguous) {
            if (c == '\t') [[unlikely]] {
                width = 0;
                visible = false;
                return (lineWidth / 8 + 1) * 8;
            }
            const std::uint8_t w = columns(k, c, ambiguous);
            *this = {w, w == 2, w != 0, false, false, k.gcb == tables::kGcbRI};
            return lineWidth + width;
        }

        // Adds c, of kind k, to the cluster; answers the line's new width.
        std::uint64_t extend(const Kind& k, CodePoint c, std::uint64_t lineWidth);
    };

private:
    Cluster cluster_;

    GraphemeBreaker graphemes_;
    WordBreaker words_;
    NormalizationCheck norm_;
};

}  // namespace tallix::measure
