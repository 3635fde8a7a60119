#include "scan/encoding.hpp"

#include <array>
#include <string>

#include "text/quote.hpp"
#include "text/utf8.hpp"
#include "ucd/binprop.hpp"
#include "ucd/single.hpp"

namespace tallix::scan {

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

Result<std::optional<Encoding>> parseEncoding(std::string_view value) {
    if (value.empty()) return std::nullopt;

    std::string_view trimmed = value;
    while (!trimmed.empty() && dropLeadingSpace(trimmed)) {}
    while (!trimmed.empty() && dropTrailingSpace(trimmed)) {}

    // ASCII lower-casing suffices: no other letter lower-cases to a letter
    // of the accepted names.
    std::string reduced;
    for (const char ch : trimmed) {
        if (ch == '-' || ch == '_') continue;
        reduced.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    }

    static constexpr std::array<std::pair<std::string_view, Encoding>, 5> kNames{{
        {"utf8", Encoding::Utf8},
        {"utf16le", Encoding::Utf16Le},
        {"utf16be", Encoding::Utf16Be},
        {"utf32le", Encoding::Utf32Le},
        {"utf32be", Encoding::Utf32Be},
    }};
    for (const auto& [form, encoding] : kNames) {
        if (reduced == form) return encoding;
    }
    // The choices, as the messages list them.
    std::string choices;
    std::string_view separator;
    for (std::size_t i = reduced == "utf16" || reduced == "utf32" ? 1 : 0; i < kEncodings.size(); ++i) {
        choices.append(separator).append(label(kEncodings[i]));
        separator = i + 2 == kEncodings.size() ? ", or " : ", ";
    }
    if (reduced == "utf16" || reduced == "utf32") {
        return fail("encoding " + text::quote(value, ucd::isPrintable) + " is ambiguous; use " + choices);
    }
    return fail("unknown encoding " + text::quote(value, ucd::isPrintable) + " (want " + choices + ")");
}

}  // namespace tallix::scan
