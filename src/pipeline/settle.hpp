// What every reading of an input shares, whatever takes its code points:
// opening it, the warnings its byte-order mark and its NULs call for, the
// place of a decoding error, and the threads a run reads on. Warnings come
// back as values; the caller says them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_point.hpp"
#include "base/error.hpp"
#include "scan/encoding.hpp"
#include "scan/reader.hpp"

namespace tallix::pipeline {

// A warning about one input read in full.
struct Diagnostic {
    enum class Kind : std::uint8_t {
        BomOverrides,  // its byte-order mark overrode the requested encoding
        LooksWider,    // read as UTF-8 without a mark, it holds NULs as a wider encoding would
    };
    Kind kind = Kind::BomOverrides;
    std::string source;                              // the input's name
    scan::Encoding encoding = scan::Encoding::Utf8;  // the mark's, or the one it looks like
    scan::Encoding requested = scan::Encoding::Utf8;
    std::uint64_t nuls = 0;
};

using Diagnostics = std::vector<Diagnostic>;

// Where decoding of one input stopped: the line and column of the next code
// point, its NULs by index modulo 4, and the code points before.
struct Stop {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    scan::NulPattern nuls{};
    std::uint64_t codePoints = 0;
};

// Where decoding has got to in one input, kept up only for the rare code
// points below U+000E: the lines ended so far (LF, CR LF or a lone CR), where
// the current line starts, and where NULs fall.
class Whereabouts {
public:
    // Called with each code point below U+000E and its index in the input.
    void note(CodePoint c, std::uint64_t index) {
        if (c == 0) {
            ++nuls_[index & 3];
        } else if (c == '\n') {
            if (crAt_ + 1 != index) ++lines_;  // the CR before it ended the line
            lineStart_ = index + 1;
        } else if (c == '\r') {
            ++lines_;
            lineStart_ = index + 1;
            crAt_ = index;
        }
    }

    // Notes the code points below U+000E of the n code points of well-formed
    // UTF-8 p[0..size), the first at `index`: where there is no CR and no
    // NUL, the line feeds are counted and the last one's index found from
    // the bytes after it, so the others need no index.
    void noteUtf8(const unsigned char* p, std::size_t size, std::uint64_t index, std::uint64_t n);

    // Adds NULs counted elsewhere by their index modulo 4.
    void addNuls(const scan::NulPattern& nuls) {
        for (std::size_t r = 0; r < 4; ++r) nuls_[r] += nuls[r];
    }

    // Where decoding stands after `codePoints` code points.
    Stop at(std::uint64_t codePoints) const { return {lines_ + 1, codePoints - lineStart_ + 1, nuls_, codePoints}; }

    // Goes on with `part`, a stretch of the input begun at a line start
    // after the first `offset` code points.
    void follow(const Whereabouts& part, std::uint64_t offset) {
        for (std::size_t r = 0; r < 4; ++r) nuls_[(offset + r) & 3] += part.nuls_[r];
        lines_ += part.lines_;
        lineStart_ = offset + part.lineStart_;
        if (part.crAt_ != kNone) crAt_ = offset + part.crAt_;
    }

private:
    static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max() - 1;
    std::uint64_t lines_ = 0;
    std::uint64_t lineStart_ = 0;
    std::uint64_t crAt_ = kNone;
    scan::NulPattern nuls_{};
};

// What a decoded input leaves: its error, placed where decoding stopped, or
// the warnings of its byte-order mark and of a wider encoding read as UTF-8,
// added to `told`. `requested`: an encoding was asked for, and is taken as
// meant.
Status settle(scan::ReadResult result, std::string_view name, bool requested, const Stop& stop, Diagnostics& told);

// Opens the named file for reading; the error says it as for any input.
Result<int> openInput(const std::string& name);

// The threads a run reads on: `requested`, or with 0 every CPU it may use.
unsigned jobsFor(unsigned requested);

}  // namespace tallix::pipeline
