// The help texts the program prints, shared by the parser's unit tests and
// the end-to-end tests of the binary.
#pragma once

#include <string>
#include <string_view>

namespace tallix::testdata {

// Every line here is under 80 columns, so posixHelp80 can insert the text unwrapped. The 60-column
// help does not build on this constant but spells out its own wrapped copy, so a change here must
// be repeated there. Wrapping keeps the line breaks of this text and adds more: the line ending in
// "per-character properties" splits before "properties", and that word then stands alone, as the
// next line is not pulled up. The final line break matters too, since posixHelp80 adds just one
// more to get the blank line. The escaped bytes are the UTF-8 form of one character, the ellipsis
// U+2026.
inline constexpr std::string_view kDescription =
    "Report statistics about Unicode text from stdin or named files.\n"
    "One decoded character (or --details) prints per-character properties\n"
    "followed by the aggregate summary; two or more characters print the\n"
    "aggregate alone (maximum Unicode Age, age/category/block/script/width/bidi\n"
    "histograms, emoji and binary props, normalization Quick_Check, \xE2\x80\xA6).\n"
    "ASCII-only input (no code point above 0x7F) is reported as ASCII.\n"
    "Input encoding is autodetected from a BOM (UTF-8/16/32); otherwise UTF-8.\n"
    "Use --encoding to force a named encoding (e.g. BOM-less UTF-32LE from iconv).\n"
    "Use --json for a single machine-readable document on stdout.\n";

// POSIX-style help at 80 columns, as the parser answers it (without the
// extra line break the program prints after it).
inline std::string posixHelp80(std::string_view program) {
    // The program name and the description are converted to std::string because a string_view
    // cannot be added to a string with +. The literals after them are joined by the compiler into
    // a single operand. Help for an option starts after 25 columns, and continuation lines are
    // indented to match: the first --encoding line ends at column 79, so "UTF-32LE," has to move
    // to the next one. A new or reworded option must be wrapped by hand here and again in
    // kPosixHelp60, where the same indent leaves 35 columns for the text. The program name is the
    // one part that varies, and it is not wrapped.
    return "Usage:\n  " + std::string(program) + " [options] [file ...]\n\n" + std::string(kDescription) +
           "\n"
           "Application Options:\n"
           "      --version          Show version and exit\n"
           "      --details          Report properties for each character\n"
           "      --json             Emit one JSON document on stdout\n"
           "      --encoding=NAME    Input encoding when no BOM (UTF-8, UTF-16LE, UTF-16BE,\n"
           "                         UTF-32LE, UTF-32BE); BOM always wins if present\n"
           "  -k, --keep-going       Skip unreadable or undecodable inputs, report the rest\n"
           "      --files0-from=F    Read NUL-separated input names from F (- for stdin)\n"
           "      --per-file         Report each input's aggregate, then the total\n"
           "      --color=WHEN       Colour diagnostics: auto, always or never\n"
           "      --partial          Write the run's mergeable state, not a report\n"
           "      --merge            Report partial documents (files or -) as one run\n"
           "      --no-progress      Never show progress on a terminal\n"
           "      --measure          Add measures: bytes, code points, grapheme clusters,\n"
           "                         words, lines, display width, and whether the text is\n"
           "                         in NFC, NFD, NFKC and NFKD\n"
           "\n"
           "Help Options:\n"
           "  -?                     Show this help message\n"
           "  -h, --help             Show this help message\n";
}

// The same at 60 columns, for the program named "tallix".
inline const std::string kPosixHelp60 =
    "Usage:\n"
    "  tallix [options] [file ...]\n"
    "\n"
    "Report statistics about Unicode text from stdin or named\n"
    "files.\n"
    "One decoded character (or --details) prints per-character\n"
    "properties\n"
    "followed by the aggregate summary; two or more characters\n"
    "print the\n"
    "aggregate alone (maximum Unicode Age,\n"
    "age/category/block/script/width/bidi\n"
    "histograms, emoji and binary props, normalization\n"
    "Quick_Check, \xE2\x80\xA6).\n"
    "ASCII-only input (no code point above 0x7F) is reported as\n"
    "ASCII.\n"
    "Input encoding is autodetected from a BOM (UTF-8/16/32);\n"
    "otherwise UTF-8.\n"
    "Use --encoding to force a named encoding (e.g. BOM-less\n"
    "UTF-32LE from iconv).\n"
    "Use --json for a single machine-readable document on stdout.\n"
    "\n"
    "Application Options:\n"
    "      --version          Show version and exit\n"
    "      --details          Report properties for each\n"
    "                         character\n"
    "      --json             Emit one JSON document on stdout\n"
    "      --encoding=NAME    Input encoding when no BOM (UTF-8,\n"
    "                         UTF-16LE, UTF-16BE, UTF-32LE,\n"
    "                         UTF-32BE); BOM always wins if\n"
    "                         present\n"
    "  -k, --keep-going       Skip unreadable or undecodable\n"
    "                         inputs, report the rest\n"
    "      --files0-from=F    Read NUL-separated input names\n"
    "                         from F (- for stdin)\n"
    "      --per-file         Report each input's aggregate,\n"
    "                         then the total\n"
    "      --color=WHEN       Colour diagnostics: auto, always\n"
    "                         or never\n"
    "      --partial          Write the run's mergeable state,\n"
    "                         not a report\n"
    "      --merge            Report partial documents (files or\n"
    "                         -) as one run\n"
    "      --no-progress      Never show progress on a terminal\n"
    "      --measure          Add measures: bytes, code points,\n"
    "                         grapheme clusters, words, lines,\n"
    "                         display width, and whether the\n"
    "                         text is in NFC, NFD, NFKC and NFKD\n"
    "\n"
    "Help Options:\n"
    "  -?                     Show this help message\n"
    "  -h, --help             Show this help message\n";

}  // namespace tallix::testdata
