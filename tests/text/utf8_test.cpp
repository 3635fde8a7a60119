#include <gtest/gtest.h>

#include "scan/reference.hpp"
#include "text/utf8.hpp"

namespace tallix::text {
namespace {

// Every scalar value encodes to the shortest form and decodes back.
TEST(UTF8, RoundTripsEveryScalarValue) {
    std::string s;
    for (CodePoint c = 0; c <= 0x10FFFF; ++c) {
        if (c == 0xD800) c = 0xE000;
        s.clear();
        appendUtf8(s, c);
        const std::size_t want = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(s.size(), want) << c;
        const Utf8Step step = decodeUtf8(s);
        ASSERT_EQ(step.kind, Utf8Step::Valid) << c;
        ASSERT_EQ(step.length, static_cast<int>(want)) << c;
        ASSERT_EQ(step.codePoint, c);
    }
}

// decodeUtf8 accepts a sequence exactly when the reference decodes it to a
// single code point: every lead and second byte, with boundary values in
// the later bytes.
TEST(UTF8, AcceptsWhatTheReferenceAccepts) {
    const unsigned char later[] = {0x00, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    auto check = [](const std::string& s) {
        const Utf8Step step = decodeUtf8(s);
        const bool accepted = step.kind == Utf8Step::Valid && static_cast<std::size_t>(step.length) == s.size();
        scan::reference::Decoded d;
        scan::reference::utf8(d, "x", s, 0);
        const bool want = d.error.empty() && d.codePoints.size() == 1;
        ASSERT_EQ(accepted, want) << testing::PrintToString(s);
        if (accepted) {
            ASSERT_EQ(step.codePoint, d.codePoints[0]);
        }
    };
    for (int b0 = 0; b0 < 256; ++b0) {
        check(std::string(1, static_cast<char>(b0)));
        for (int b1 = 0; b1 < 256; ++b1) {
            const std::string two{static_cast<char>(b0), static_cast<char>(b1)};
            check(two);
            for (const unsigned char b2 : later) {
                check(two + static_cast<char>(b2));
                if (b0 < 0xF0) continue;
                for (const unsigned char b3 : later) check(two + static_cast<char>(b2) + static_cast<char>(b3));
            }
        }
    }
}

}  // namespace
}  // namespace tallix::text
