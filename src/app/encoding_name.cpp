#include "app/encoding_name.hpp"

#include <cstddef>

#include "base/code_point.hpp"
#include "text/utf8.hpp"
#include "ucd/binprop.hpp"

namespace tallix::app {

namespace {

bool isWhiteSpace(CodePoint c) { return ucd::binprop::has(c, "White_Space"); }

// Drops leading white space; answers false when none was left to drop.
bool dropLeadingSpace(std::string_view& s) {
    const text::Utf8Step step = text::decodeUtf8(s);
    if (step.kind != text::Utf8Step::Valid || !isWhiteSpace(step.codePoint)) return false;
    s.remove_prefix(static_cast<std::size_t>(step.length));
    return true;
}

// Drops trailing white space; answers false when none was left to drop.
bool dropTrailingSpace(std::string_view& s) {
    // The last code point starts at the last byte that is no continuation
    // byte, at most four bytes from the end.
    for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
        const auto b = static_cast<unsigned char>(s[s.size() - len]);
        if ((b & 0xC0) == 0x80) continue;
        const std::string_view tail = s.substr(s.size() - len);
        const text::Utf8Step step = text::decodeUtf8(tail);
        if (step.kind != text::Utf8Step::Valid || static_cast<std::size_t>(step.length) != len ||
            !isWhiteSpace(step.codePoint)) {
            return false;
        }
        s.remove_suffix(len);
        return true;
    }
    return false;
}

}  // namespace

Result<std::optional<scan::Encoding>> parseEncoding(std::string_view value) {
    std::string_view trimmed = value;
    while (!trimmed.empty() && dropLeadingSpace(trimmed)) {}
    while (!trimmed.empty() && dropTrailingSpace(trimmed)) {}
    return scan::parseEncoding(trimmed, value);
}

}  // namespace tallix::app
