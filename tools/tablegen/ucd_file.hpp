// Reading UCD data files: one record per data line, fields split at ';'
// and trimmed, comments from '#' on dropped. Any malformed line stops the
// run with a message naming the file and the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tablegen {

using CodePoint = std::int32_t;
inline constexpr CodePoint kMaxCodePoint = 0x10FFFF;

// The one failure of the generator: a finished message for standard error.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One data line: its fields after comment removal, trimmed.
struct Line {
    int number;
    std::vector<std::string> fields;
};

// One data line whose first field is a code point or a range lo..hi.
struct Record {
    int number;
    CodePoint lo;
    CodePoint hi;
    std::vector<std::string> fields;  // the fields after the code point field
};

class UcdFile {
public:
    // Reads `relative` (such as "extracted/DerivedBidiClass.txt") below `dir`
    // and checks that its header names UCD version `version`.
    UcdFile(const std::filesystem::path& dir, std::string relative, std::string_view version);

    const std::string& name() const { return name_; }

    // Every data line (blank lines and comment lines give none).
    const std::vector<Line>& lines() const { return lines_; }

    // Every data line, with its code point field parsed; each needs at least
    // `minFields` fields besides the code point field.
    std::vector<Record> records(std::size_t minFields = 1) const;

    [[noreturn]] void fail(int line, std::string_view message) const;

private:
    std::string name_;
    std::vector<Line> lines_;
};

}  // namespace tablegen
