#include <gtest/gtest.h>

#include "text/display.hpp"
#include "text/quote.hpp"
#include "ucd/single.hpp"

namespace tallix::text {
namespace {

TEST(Quote, Cases) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"", R"("")"},
        {"utf-8", R"("utf-8")"},
        {" ", R"(" ")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        {std::string_view("\x00\x1b\x1f\x7f", 4), R"("\x00\x1b\x1f\x7f")"},
        // Bytes that are not valid UTF-8, each on its own.
        {"a\xff"
         "b",
         R"("a\xffb")"},
        {"\xc3", R"("\xc3")"},
        {"\xc0\xaf", R"("\xc0\xaf")"},
        {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
        {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
        {"\xe2\x82"
         "A",
         R"("\xe2\x82A")"},
        // Not printable: spaces other than U+0020, controls, format,
        // private use, unassigned.
        {"\u0085", R"("\u0085")"},
        {"\u00a0", R"("\u00a0")"},
        {"\u00ad", R"("\u00ad")"},
        {"\u200b\u2028\u3000", R"("\u200b\u2028\u3000")"},
        {"\ue000", R"("\ue000")"},
        {"\U000E0001", R"("\U000e0001")"},
        {"\U0010FFFF", R"("\U0010ffff")"},
        // Printable characters stand as they are.
        {"\u00e9\u20ac\u4e2d\U0001F600", "\"\u00e9\u20ac\u4e2d\U0001F600\""},
        {"e\u0301", "\"e\u0301\""},
        {"\uFFFD", "\"\uFFFD\""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(quote(in, ucd::isPrintable), want) << want;
}

}  // namespace
}  // namespace tallix::text

namespace tallix::text {
namespace {

// Printable Latin only, as a stand-in for the program's own test.
bool latinOnly(CodePoint c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c < 0x250; }

TEST(DisplayText, EscapesWhatCouldActOnATerminal) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"q\"uote\\back", "q\"uote\\back"},  // no quotes around it: these stand as they are
        {"x\x1b[41mRED\x1b[0m", "x\\x1b[41mRED\\x1b[0m"},
        {"line\nfeed\rtab\t", "line\\nfeed\\rtab\\t"},
        {"del\x7f", "del\\x7f"},
        {"bad\xff\xc3", "bad\\xff\\xc3"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"rlo\xe2\x80\xae", "rlo\\u202e"},  // refused by the predicate
        {"\xf0\x9f\x98\x80", "\\U0001f600"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(displayText(in, latinOnly), want) << in;
}

}  // namespace
}  // namespace tallix::text
