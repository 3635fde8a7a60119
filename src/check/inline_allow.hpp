// The marks that let a line through: "tallix-allow" anywhere on a line (in
// a comment of any syntax) allows every finding of that line;
// "tallix-allow: U+200D,confusable" allows only the code points, ranges
// (U+2000-U+200A, U+2000..U+200A) and classes listed ("all" for every
// class). The list ends at the first character that is neither part of an
// item nor a comma; items that name nothing end it too. A line is read for
// marks only once it has a finding: from the window of 256 characters
// before its first finding (a mark farther back is not seen) to its end.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/code_point.hpp"
#include "check/classes.hpp"

namespace tallix::check {

class InlineAllow {
public:
    static constexpr std::u32string_view kMark = U"tallix-allow";

    void clear() {
        all_ = false;
        classes_ = 0;
        ranges_.clear();
    }
    bool any() const { return all_ || classes_ != 0 || !ranges_.empty(); }
    bool allows(CodePoint c, Class cls) const;

    // Reads the marks in text[0, n), a stretch of one line; `complete` when
    // the line ends there. Answers how much of it a later read need not see
    // again: all of it when complete, else up to a mark whose list may go
    // on, or a mark cut at the end.
    std::size_t read(const char32_t* text, std::size_t n, bool complete);

private:
    bool all_ = false;
    ClassSet classes_ = 0;
    std::vector<AllowRange> ranges_;
};

}  // namespace tallix::check
