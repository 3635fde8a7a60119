/*
 * Turns a user's spelling of an encoding into an Encoding, and guesses from the NULs in text read
 * as UTF-8 whether it is really in a wider encoding. A name is compared with the UTF forms first
 * and goes to openLegacy only when none of them fits.
 */
#include "scan/encoding.hpp"

#include <array>
#include <string>

#include "scan/legacy.hpp"
#include "text/quote.hpp"
#include "ucd/single.hpp"

namespace tallix::scan {

Result<std::optional<Encoding>> parseEncoding(std::string_view name, std::string_view value) {
    if (value.empty()) return std::nullopt;

    // ASCII lower-casing suffices: no other letter lower-cases to a letter
    // of the accepted names.
    std::string reduced;
    for (const char ch : name) {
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
    // Starting at 1 leaves UTF-8 out of the choices for a bare utf16 or utf32.
    for (std::size_t i = reduced == "utf16" || reduced == "utf32" ? 1 : 0; i < kEncodings.size(); ++i) {
        choices.append(separator).append(label(kEncodings[i]));
        separator = i + 2 == kEncodings.size() ? ", or " : ", ";
    }
    // Must come before openLegacy: iconv knows a plain UTF-16 too, which would then be opened as a
    // legacy encoding.
    if (reduced == "utf16" || reduced == "utf32") {
        return fail("encoding " + text::quote(value, ucd::isPrintable) + " is ambiguous; use " + choices);
    }
    if (Result<Encoding> legacy = openLegacy(name)) return *legacy;
    return fail("unknown encoding " + text::quote(value, ucd::isPrintable) + " (want " + choices +
                "; iconv's names are accepted too: see --list-encodings)");
}

// "ABCD" in UTF-16LE reads as 8 code points with nuls {0, 2, 0, 2}: z is 4, 20 is below 24, so the
// UTF-32 tests are skipped, and 40 >= 36 answers Utf16Le.
std::optional<Encoding> looksWider(const NulPattern& nuls, std::uint64_t codePoints) {
    const std::uint64_t z = nulCount(nuls);
    if (codePoints < 4 || z * 4 < codePoints) return std::nullopt;
    // At least nine tenths, in integers; NULs spread evenly over the four positions reach three
    // quarters at best and so match no encoding.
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
