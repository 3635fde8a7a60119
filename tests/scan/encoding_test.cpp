#include <gtest/gtest.h>

#include "scan/encoding.hpp"

namespace tallix::scan {
namespace {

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
    };
    for (const auto& [value, want] : cases) {
        auto got = parseEncoding(value);
        ASSERT_TRUE(got) << value << ": " << got.error().text();
        EXPECT_EQ(*got ? label(**got) : "", want) << value;
    }
}

TEST(ParseEncoding, Refused) {
    const std::string_view ambiguous = " is ambiguous; use UTF-16LE, UTF-16BE, UTF-32LE, or UTF-32BE";
    const std::string_view unknown = " (want UTF-8, UTF-16LE, UTF-16BE, UTF-32LE, or UTF-32BE)";
    const std::vector<std::pair<std::string_view, std::string>> cases{
        {"UTF-16", "encoding \"UTF-16\"" + std::string(ambiguous)},
        {"utf32", "encoding \"utf32\"" + std::string(ambiguous)},
        {"latin1", "unknown encoding \"latin1\"" + std::string(unknown)},
        {"ucs2", "unknown encoding \"ucs2\"" + std::string(unknown)},
        {"utf-7", "unknown encoding \"utf-7\"" + std::string(unknown)},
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
        EXPECT_EQ(got.error().text(), want);
    }
}

}  // namespace
}  // namespace tallix::scan
