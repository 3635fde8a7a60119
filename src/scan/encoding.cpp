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

std::optional<Encoding> looksWider(const NulPattern& nuls, std::uint64_t codePoints) {
    const std::uint64_t z = nulCount(nuls);
    if (codePoints < 4 || z * 4 < codePoints) return std::nullopt;
    const auto nearlyAll = [z](std::uint64_t part) { return part * 10 >= z * 9; };
    if (z * 5 >= codePoints * 3) {  // three NULs of every four code points
        if (nearlyAll(nuls[1] + nuls[2] + nuls[3])) return Encoding::Utf32Le;
        if (nearlyAll(nuls[0] + nuls[1] + nuls[2])) return Encoding::Utf32Be;
    }
    if (nearlyAll(nuls[1] + nuls[3])) return Encoding::Utf16Le;
    if (nearlyAll(nuls[0] + nuls[2])) return Encoding::Utf16Be;
    return std::nullopt;
}

}  // namespace tallix::scan
