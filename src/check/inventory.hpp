// The inventory of a run: every distinct character with how often it
// occurs and where it first occurs. Memory grows with the number of
// distinct characters only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/counts.hpp"
#include "scan/legacy_lengths.hpp"
#include "text/writer.hpp"

namespace tallix::check {

class Inventory {
public:
    // With `tentative`, each input is counted apart until end() says
    // whether it was read in full: a failed input leaves nothing behind.
    explicit Inventory(bool tentative = false);

    // Starts an input named `name`, read in code units of `unitWidth` bytes
    // (1, 2 or 4; 0 for one byte per code point), whose first code point is
    // at byte `start`; `legacy` gives the bytes of each code point of a
    // multibyte legacy encoding.
    void begin(std::string_view name, unsigned unitWidth, std::uint64_t start, scan::LegacyLengths* legacy = nullptr);
    // Takes what `part` took (an inventory that began one input, or a piece
    // of one at a line start) after what the current input has taken.
    void follow(const Inventory& part);
    // Ends the input begun last; unless it was read in full, a tentative
    // inventory forgets what it brought.
    void end(bool readInFull);

    void feed(CodePoint c) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u < seen_.size() && !seen_[u]) noteFirst(c);
        into_->add(c);
        if (c == '\n' || c == '\r') {
            byte_ += unit(c);
            if (!(c == '\n' && afterCR_)) {
                ++line_;
                lineEndColumn_ = column_ + 1;
                column_ = 0;
            }
            afterCR_ = c == '\r';
            return;
        }
        afterCR_ = false;
        ++column_;
        byte_ += unit(c);
    }

    // The line and column of the next code point.
    std::pair<std::uint64_t, std::uint64_t> where() const { return {line_, column_ + 1}; }

    // Rows by count (descending), then code point: count, code point, the
    // character when printable, name, category, script, NAME:LINE:COLUMN.
    void writeText(text::Writer& out) const;
    // The same rows as a JSON array of objects.
    void writeJson(text::Writer& out) const;

private:
    struct First {
        std::uint32_t input;
        std::uint64_t line;
        std::uint64_t column;
        std::uint64_t byte;
    };
    struct Row {
        CodePoint cp;
        std::uint64_t count;
        First first;
    };

    unsigned unit(CodePoint c) const {
        if (oneByte_) return 1;
        if (legacy_ != nullptr) return 1 + legacy_->extra(c);
        if (unitShift_ == 0) return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (unitShift_ == 1) return c < 0x10000 ? 2 : 4;
        return 4;
    }
    void noteFirst(CodePoint c);
    std::vector<Row> rows() const;

    scan::CodePointCounts counts_;
    bool tentative_;
    scan::CodePointCounts input_;  // the current input's, when tentative
    scan::CodePointCounts* into_ = &counts_;
    std::size_t inputFirsts_ = 0;  // firsts_ before the current input
    std::vector<bool> seen_;
    std::vector<std::pair<CodePoint, First>> firsts_;
    std::vector<std::string> names_;
    unsigned unitShift_ = 0;
    bool oneByte_ = false;                   // a single-byte legacy encoding
    scan::LegacyLengths* legacy_ = nullptr;  // a multibyte one
    std::uint64_t line_ = 1;
    std::uint64_t column_ = 0;
    std::uint64_t byte_ = 0;
    bool afterCR_ = false;
    std::uint64_t lineEndColumn_ = 0;  // of the last line end, on the line it ended
};

}  // namespace tallix::check
