// A text filter: the code points of an input, without the characters of the
// stripped classes, in a normalization form, written as bytes of an output
// encoding. Stripping comes first: the check judges the text as it was read.
//
// One Filter takes one input at a time (begin, code points, end) and hands
// its bytes to a ByteSink in blocks; memory stays bounded whatever the
// input. For one span of code points at once, normalizeToUtf8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/code_point.hpp"
#include "check/classes.hpp"
#include "filter/encoder.hpp"
#include "filter/normalizer.hpp"
#include "filter/stripper.hpp"
#include "measure/kind.hpp"
#include "scan/encoding.hpp"

namespace tallix::filter {

struct FilterConfig {
    std::optional<measure::Form> form;  // none: the text keeps its form
    check::ClassSet strip = 0;          // the classes left out; none: nothing is
    std::vector<check::AllowRange> allow;
    std::optional<scan::Encoding> output;                     // none: each input's own encoding
    check::ScriptLevel scripts = check::ScriptLevel::Highly;  // as the check's --scripts
};

// What a policy file says of one input for the strip: left as it is (a path
// it excludes: written without stripping), or code points allowed there
// besides the run's allow list.
struct StripRule {
    bool excluded = false;
    std::vector<check::AllowRange> allow;
};

class Filter {
public:
    Filter(const FilterConfig& config, ByteSink& sink);
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // An input in `encoding` begins, or a piece of one at a line start; with
    // `mark`, a byte-order mark is written first; stripped as `rule` says.
    void begin(scan::Encoding encoding, bool mark, const StripRule& rule = {});
    void codePoints(const CodePoint* p, std::size_t n) { first_->codePoints(p, n); }
    void ascii(const unsigned char* p, std::size_t n) { first_->ascii(p, n); }
    // Code points p[0..n) decoded from the well-formed UTF-8 bytes[0..size):
    // the bytes go on when they can be written as they are.
    void utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) {
        if (!bytes_) {
            first_->codePoints(p, n);
        } else if (stripper_ && first_ == &*stripper_) {
            stripper_->utf8(bytes, size, p, n);
        } else {
            first_->utf8(bytes, size);
        }
    }
    // Whether utf8 needs the bytes alone (p may then be null): UTF-8 out,
    // nothing stripped.
    bool bytesAlone() const { return bytes_ && !(stripper_ && first_ == &*stripper_); }
    // Ends the input: everything taken is written to the sink.
    void end();

    // The characters left out so far, per class.
    std::array<std::uint64_t, check::kClassCount> stripped() const;

private:
    std::optional<scan::Encoding> output_;
    Encoder encoder_;
    std::optional<Normalizer> normalizer_;
    std::optional<Stripper> stripper_;
    Stage* first_ = nullptr;
    Stage* afterStrip_ = nullptr;  // the first stage after the stripper
    bool open_ = false;
    bool bytes_ = false;  // UTF-8 out: stages take bytes (the stripper with their code points)
};

// `in` in form f, as UTF-8, appended to `out`.
void normalizeToUtf8(std::span<const CodePoint> in, measure::Form f, std::string& out);

}  // namespace tallix::filter
