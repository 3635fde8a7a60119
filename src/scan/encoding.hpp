// The five UTF encodings the decoders read, their canonical labels, and the
// spellings accepted for them on the command line; any other name the C
// library's iconv knows becomes a legacy encoding (scan/legacy.hpp). A
// requested encoding is parsed once, into an Encoding, and travels as that
// value to the decoder dispatch and the report.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.hpp"

namespace tallix::scan {

enum class Encoding : std::uint8_t { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

// Values from kFirstLegacy on name the legacy encodings of this run, in the
// order they were first named (scan/legacy.hpp keeps them).
inline constexpr unsigned kFirstLegacy = 8;
constexpr bool isLegacy(Encoding e) { return static_cast<unsigned>(e) >= kFirstLegacy; }

// The label of a legacy encoding: its name as given, upper-cased.
std::string_view legacyLabel(Encoding e);
// Whether each code point of a legacy encoding is one byte.
bool legacySingleByte(Encoding e);

inline constexpr std::array<Encoding, 5> kEncodings{Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be,
                                                    Encoding::Utf32Le, Encoding::Utf32Be};

// The canonical label, the only form ever reported: "UTF-8", "UTF-16LE",
// "UTF-16BE", "UTF-32LE", "UTF-32BE".
constexpr std::string_view label(Encoding e) {
    switch (e) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Utf16Le: return "UTF-16LE";
    case Encoding::Utf16Be: return "UTF-16BE";
    case Encoding::Utf32Le: return "UTF-32LE";
    case Encoding::Utf32Be: return "UTF-32BE";
    }
    return legacyLabel(e);
}

// The bytes of one code unit: 1, 2 or 4; 0 for a legacy encoding of one
// byte per code point. Multibyte legacy encodings count as 1.
constexpr unsigned unitWidth(Encoding e) {
    if (isLegacy(e)) return legacySingleByte(e) ? 0 : 1;
    return e == Encoding::Utf8 ? 1 : e == Encoding::Utf16Le || e == Encoding::Utf16Be ? 2 : 4;
}

// Whether a file in `e` may be cut just after any byte 0x0A (a line feed)
// and each piece decoded on its own: the UTF encodings (whose line feeds
// are their own units), and legacy encodings whose 0x0A is always U+000A.
bool splitsAtLineFeeds(Encoding e);
// Whether a file in `e` may be cut anywhere a code unit may begin: the UTF
// encodings, and single-byte legacy encodings.
bool splitsAnywhere(Encoding e);

// The five labels, in the order they are listed to users.
inline constexpr std::array<std::string_view, 5> kEncodingLabels{label(Encoding::Utf8), label(Encoding::Utf16Le),
                                                                 label(Encoding::Utf16Be), label(Encoding::Utf32Le),
                                                                 label(Encoding::Utf32Be)};

// The encoding `name` names: any letter case, and "-" or "_" anywhere are
// ignored ("utf_8", "Utf-16-LE"). `value` is what the user wrote, which
// messages quote (the name may be cut from it); an empty value means that
// no encoding was requested and answers std::nullopt. Refuses the
// byte-order-less "UTF-16"/"UTF-32" as ambiguous, and every other name as
// unknown unless iconv knows it (a legacy encoding).
Result<std::optional<Encoding>> parseEncoding(std::string_view name, std::string_view value);
inline Result<std::optional<Encoding>> parseEncoding(std::string_view name) { return parseEncoding(name, name); }

// U+0000 in text read as UTF-8, counted by the index of each modulo 4: the
// pattern a wider encoding's ASCII text leaves.
using NulPattern = std::array<std::uint64_t, 4>;

// The wider encoding whose ASCII text reads as `codePoints` code points of
// UTF-8 with NULs where `nuls` says, or nullopt: at least a quarter of all
// code points must be NULs, nearly all of them at the positions that
// encoding leaves zero.
std::optional<Encoding> looksWider(const NulPattern& nuls, std::uint64_t codePoints);

// The number of NULs in the pattern.
constexpr std::uint64_t nulCount(const NulPattern& nuls) { return nuls[0] + nuls[1] + nuls[2] + nuls[3]; }

}  // namespace tallix::scan
