/*
 * Two tables drive parseEncoding: one pairs accepted spellings with the label each must yield, the
 * other pairs refused ones with the complete error text. The result has two layers, an error or a
 * success, and within success an optional encoding. Each loop asserts the outer layer first,
 * because the value or error behind it may be read only then.
 */
#include <gtest/gtest.h>

#include "scan/encoding.hpp"

namespace tallix::scan {
namespace {

// The empty string succeeds with no encoding at all, which is not an error; the loop shows that as
// "".
TEST(ParseEncoding, AcceptedSpellings) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"", ""},
        {"UTF-8", "UTF-8"},
        {"utf8", "UTF-8"},
        {"Utf_8", "UTF-8"},
        {"u-t-f-8", "UTF-8"},
        {"-_utf8_-", "UTF-8"},
        {"utf-16-le", "UTF-16LE"},
        {"UTF16_LE", "UTF-16LE"},
        {"utf16be", "UTF-16BE"},
        {"UTF-32LE", "UTF-32LE"},
        {"uTf-32-Be", "UTF-32BE"},
        // Names iconv knows, upper-cased as given.
        {"latin1", "LATIN1"},
        {"cp1252", "CP1252"},
        {"Shift_JIS", "SHIFT_JIS"},
        {"koi8-r", "KOI8-R"},
        {"utf-7", "UTF-7"},
    };
    for (const auto& [value, want] : cases) {
        // `*got` is the optional and `**got` the encoding inside it.
        auto got = parseEncoding(value);
        ASSERT_TRUE(got) << value << ": " << got.error().text();
        EXPECT_EQ(*got ? label(**got) : "", want) << value;
    }
}

// UTF-16 and UTF-32 without a byte order get their own message, apart from unknown names.
TEST(ParseEncoding, Refused) {
    const std::string_view ambiguous = " is ambiguous; use UTF-16LE, UTF-16BE, UTF-32LE, or UTF-32BE";
    const std::string_view unknown =
        " (want UTF-8, UTF-16LE, UTF-16BE, UTF-32LE, or UTF-32BE; iconv's names are accepted too: see "
        "--list-encodings)";
    const std::vector<std::pair<std::string_view, std::string>> cases{
        {"UTF-16", "encoding \"UTF-16\"" + std::string(ambiguous)},
        {"utf32", "encoding \"utf32\"" + std::string(ambiguous)},
        {"latin99", "unknown encoding \"latin99\"" + std::string(unknown)},
        {"ucs9", "unknown encoding \"ucs9\"" + std::string(unknown)},
        {"utf-9", "unknown encoding \"utf-9\"" + std::string(unknown)},
        // iconv's suffixes would make it lenient.
        {"latin1//IGNORE", "unknown encoding \"latin1//IGNORE\"" + std::string(unknown)},
        {" ", "unknown encoding \" \"" + std::string(unknown)},
        // White space is the caller's to drop (app::parseEncoding).
        {" utf8 ", "unknown encoding \" utf8 \"" + std::string(unknown)},
        {"utf 8", "unknown encoding \"utf 8\"" + std::string(unknown)},
        // A control or a stray byte is quoted escaped.
        {"utf8\x1F", "unknown encoding \"utf8\\x1f\"" + std::string(unknown)},
        {"utf8\xFF", "unknown encoding \"utf8\\xff\"" + std::string(unknown)},
        {"\"utf8\"", "unknown encoding \"\\\"utf8\\\"\"" + std::string(unknown)},
    };
    for (const auto& [value, want] : cases) {
        auto got = parseEncoding(value);
        ASSERT_FALSE(got) << value;
        // The whole message is compared, so rewording it in the parser means changing these tails
        // too.
        EXPECT_EQ(got.error().text(), want);
    }
}

}  // namespace
}  // namespace tallix::scan
