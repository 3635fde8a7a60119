// The segments of a text as JSON Lines (--segments): one record per
// grapheme cluster, per word-like segment or per line, with its place in
// the input, its text and its width in columns by the rule of the measures.
//
// Grapheme clusters and lines are written as they are read: a record is
// begun at its first code point, its text written code point by code
// point, and closed at its end, so memory stays the same whatever their
// length. A word is held until the word breaker settles where it ends
// (and whether it holds a letter or number), then written or dropped; a
// segment that reaches kWordMost code points unsettled is cut there, and
// the text after the cut is segmented as if it began there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_point.hpp"
#include "measure/grapheme.hpp"
#include "measure/kind.hpp"
#include "measure/measures.hpp"
#include "measure/word.hpp"
#include "text/writer.hpp"

namespace tallix::report {

enum class SegmentUnit : std::uint8_t { Graphemes, Words, Lines };

// The values of --segments, in the order of SegmentUnit.
inline constexpr std::array<std::string_view, 3> kSegmentUnitNames{"graphemes", "words", "lines"};

// What a word-like segment holds, by the word-break classes of its letters
// and numbers: a letter that joins others (Latin, Cyrillic, Hangul, ...), a
// Katakana, a number only; else a wide letter no rule joins (Han, Hiragana),
// or some other letter or number no rule joins (Thai, fractions, ...).
enum class WordKind : std::uint8_t { Letter, Kana, Number, Ideographic, Other };

// The most code points a word-like segment is held for: one that reaches
// it with its end not yet settled is written as it stands, marked split.
inline constexpr std::size_t kWordMost = 65536;
inline constexpr std::array<std::string_view, 5> kWordKindNames{"letter", "kana", "number", "ideographic", "other"};

struct SegmentConfig {
    SegmentUnit unit = SegmentUnit::Graphemes;
    // The width rule's option (--ambiguous): every width is taken through
    // SegmentWriter's clusterStart and clusterExtend.
    measure::AmbiguousWidth ambiguous = measure::AmbiguousWidth::Narrow;
};

class SegmentWriter {
public:
    SegmentWriter(text::Writer& out, SegmentConfig config) : out_(out), config_(config) {}

    // An input named `name` begins; its code units are `unitWidth` bytes and
    // its first code point is at byte `start`, on `line` after `index` code
    // points (a piece of an input segmented on its own begins at a line
    // start).
    void begin(std::string_view name, unsigned unitWidth, std::uint64_t start, std::uint64_t line = 1,
               std::uint64_t index = 0);
    void codePoints(const CodePoint* p, std::size_t n);
    void ascii(const unsigned char* p, std::size_t n);
    // The input ended, in full or at a decoding error: what was read is
    // segmented as if the text ended there.
    void end();
    // Goes on after `part`, a writer of the same input that segmented the
    // text from a line start up to where this one goes on (its records
    // already written): what this one has read so far ends there (a line
    // start, where every segment ends anyway).
    void follow(const SegmentWriter& part);

    // The place of the next code point, and the NULs so far by index modulo 4.
    std::uint64_t line() const { return place_.line; }
    std::uint64_t column() const { return place_.column; }
    std::uint64_t index() const { return place_.index; }
    const std::array<std::uint64_t, 4>& nuls() const { return nuls_; }

private:
    // Where a code point is: line and column (1-based, in code points), its
    // byte offset and code point offset (0-based) in the input.
    struct Place {
        std::uint64_t line = 1;
        std::uint64_t column = 1;
        std::uint64_t byte = 0;
        std::uint64_t index = 0;
        bool afterCR = false;
    };

    // The segmenters' state at a line start, at place_.
    void fresh();
    template <SegmentUnit U, class Unit>
    void run(const Unit* p, std::size_t n);
    // The records of c written at p, which has room for kGraphemeMost bytes
    // past the head; each answers the end.
    char* stepGrapheme(char* p, CodePoint c, const measure::Kind& k);
    char* asciiGrapheme(char* p, CodePoint c, const measure::Kind& k);
    template <class Unit>
    void runGraphemes(const Unit* p, std::size_t n);
    void stepLine(CodePoint c, const measure::Kind& k);
    void stepWord(CodePoint c, const measure::Kind& k);
    void moveOn(Place& at, CodePoint c) const;
    // The line width after the cluster step of c: the width rule of the measures.
    void widthStep(CodePoint c, const measure::Kind& k);
    std::uint64_t clusterStart(const measure::Kind& k, CodePoint c, std::uint64_t lineWidth) {
        return cluster_.start(k, c, lineWidth, config_.ambiguous);
    }
    std::uint64_t clusterExtend(const measure::Kind& k, CodePoint c, std::uint64_t lineWidth) {
        return cluster_.extend(k, c, lineWidth);
    }
    void wordEnds(std::uint64_t offset, bool wordy);
    void writeWord(std::size_t from, std::size_t to, const Place& at, bool split = false);
    // The held segment has reached kWordMost code points: cut there.
    void cutWord();

    // A number written in decimal, kept as its digits (one per byte, the
    // last in the low byte; two words hold sixteen) and moved on by the
    // difference from the value written before: the places of records
    // follow one another closely, so most moves add a few units to the
    // last digit, and nothing is read back from memory.
    class Decimal {
    public:
        // The digits of v at p, with room for 8 bytes more; answers the end.
        char* put(char* p, std::uint64_t v);
        static constexpr std::size_t kMost = 24;  // the bytes put may write

    private:
        void set(std::uint64_t v);
        std::uint64_t value_ = 0;
        std::uint64_t low_ = 0;   // the last eight digits
        std::uint64_t high_ = 0;  // the eight before them
        // The ASCII last written, first digit lowest, when at most eight
        // digits; its length, 0 when not kept.
        std::uint64_t text_ = 0;
        unsigned length_ = 0;
    };

    void openRecord(const Place& at);
    void putText(CodePoint c);
    void closeRecord(std::uint64_t width, std::string_view kind = {}, bool split = false);
    // The same written at p, which has room for them (kOpenMost past the
    // head, kCloseMost); each answers the end.
    char* putOpen(char* p, const Place& at);
    char* putClose(char* p, std::uint64_t width, std::string_view kind = {}, bool split = false);
    static constexpr std::size_t kOpenMost = 128;
    static constexpr std::size_t kCloseMost = 64;
    static constexpr std::size_t kGraphemeMost = kCloseMost + 16 + kOpenMost + 16;
    // The head for records on `line`.
    void setHead(std::uint64_t line);

    text::Writer& out_;
    SegmentConfig config_;
    // The start of every record on one line of the input:
    // `{"file":NAME,"line":LINE,"column":`, padded with NULs to a multiple
    // of 16 bytes; its length unpadded, the line, and the part before it.
    std::string head_;
    std::size_t headLength_ = 0;
    std::uint64_t headLine_ = 0;
    std::string fileHead_;
    unsigned unitShift_ = 0;
    Place place_;  // of the next code point
    std::array<std::uint64_t, 4> nuls_{};
    bool open_ = false;  // a record has been begun and not closed
    Decimal column_, byte_, index_;

    // Widths: the line so far, where the open record began on it, and
    // whether a line ended with the code point before.
    measure::GraphemeBreaker graphemes_;
    measure::Measures::Cluster cluster_;
    std::uint64_t lineWidth_ = 0;
    std::uint64_t recordStart_ = 0;
    bool lineEnded_ = false;

    // Words: the code points since the last boundary the breaker settled,
    // from held_[heldFrom_], and the place of the first of them; the
    // breaker counts its offsets from the code point at wordBase_ (the
    // input's start, or the last cut).
    measure::WordBreaker words_;
    std::uint64_t wordBase_ = 0;
    std::vector<CodePoint> held_;
    std::size_t heldFrom_ = 0;
    Place heldAt_;
};

}  // namespace tallix::report
