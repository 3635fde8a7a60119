// Writing generated C++ sources: the header comment, label pools and range
// arrays, in a fixed layout so that the same input gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ucd_file.hpp"

namespace tablegen {

// One range with a text label, as read from a data line.
struct Range {
    CodePoint lo;
    CodePoint hi;
    std::string label;
    int line;
};

// "0041..005A" or "0041": the code point field in the UCD's own form.
std::string hexRange(CodePoint lo, CodePoint hi);

// A labels-in-one-pool array pair; the labels keep the order given.
struct Pool {
    std::vector<std::string> labels;

    // Position of `label`; the label must be present.
    std::size_t indexOf(std::string_view label) const;
};

class Source {
public:
    // Starts a file for namespace tallix::ucd::<module>::tables, naming the
    // UCD version and the source files in its header comment.
    Source(std::string_view module, std::string_view version, const std::vector<std::string>& sources);

    // Free text, written as it is.
    void raw(std::string_view text) { text_ += text; }

    // `char k<name>Pool[]` and `std::uint16_t k<name>Start[]` (offsets, one
    // more than labels). Fails when the pool outgrows 16-bit offsets.
    void pool(std::string_view name, const Pool& pool, std::string_view comment);

    // A text as a C++ string literal; labels are printable ASCII only.
    static std::string literal(std::string_view text);

    // The finished file.
    std::string finish();

private:
    std::string module_;
    std::string text_;
};

// Writes `text` to `path` unless the file already holds exactly that text.
void writeIfChanged(const std::string& path, const std::string& text);

}  // namespace tablegen
