#include "scan/encoding.hpp"

#include <array>

#include "text/quote.hpp"
#include "text/utf8.hpp"
#include "ucd/binprop.hpp"
#include "ucd/single.hpp"

namespace tallix::scan {

namespace {

bool isWhiteSpace(CodePoint c) { return ucd::binprop::has(c, "White_Space"); }

// Drops leading white space; answers false when none was left to drop.
bool dropLeadingSpace(std::string_view& s) {
    const text::UTF8Step step = text::decodeUTF8(s);
    if (step.kind != text::UTF8Step::kValid || !isWhiteSpace(step.codePoint)) return false;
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
        const text::UTF8Step step = text::decodeUTF8(tail);
        if (step.kind != text::UTF8Step::kValid || static_cast<std::size_t>(step.length) != len ||
            !isWhiteSpace(step.codePoint)) {
            return false;
        }
        s.remove_suffix(len);
        return true;
    }
    return false;
}

}  // namespace

Result<std::string> normalizeEncoding(std::string_view value) {
    if (value.empty()) return std::string();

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

    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNames{{
        {"utf8", kUTF8},
        {"utf16le", kUTF16LE},
        {"utf16be", kUTF16BE},
        {"utf32le", kUTF32LE},
        {"utf32be", kUTF32BE},
    }};
    for (const auto& [form, label] : kNames) {
        if (reduced == form) return std::string(label);
    }
    if (reduced == "utf16" || reduced == "utf32") {
        return fail("encoding " + text::quote(value, ucd::isPrintable) + " is ambiguous; use " + std::string(kUTF16LE) +
                    ", " + std::string(kUTF16BE) + ", " + std::string(kUTF32LE) + ", or " + std::string(kUTF32BE));
    }
    return fail("unknown encoding " + text::quote(value, ucd::isPrintable) + " (want " + std::string(kUTF8) + ", " +
                std::string(kUTF16LE) + ", " + std::string(kUTF16BE) + ", " + std::string(kUTF32LE) + ", or " +
                std::string(kUTF32BE) + ")");
}

}  // namespace tallix::scan
