// The segment writer on its own: its records read back as JSON give the
// input again, with every boundary of the published grapheme break tests,
// and the escapes of a streamed text are those of the one JSON writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/conformance.hpp"
#include "report/segments.hpp"
#include "support/captured.hpp"
#include "text/json_value.hpp"
#include "text/json_writer.hpp"
#include "text/utf8.hpp"
#include "text/writer.hpp"

namespace tallix::report {
namespace {

using testing::captured;

// Runs the text through a fresh writer as one file named "t", with one-byte code units and byte
// offset 0, and returns the JSON records, one per line. The whole text goes in with a single
// codePoints call between begin and end.
std::string segmentsOf(SegmentUnit unit, const std::vector<CodePoint>& text) {
    return captured([&](text::Writer& out) {
        SegmentWriter w(out, {unit});
        w.begin("t", 1, 0);
        w.codePoints(text.data(), text.size());
        w.end();
    });
}

TEST(SegmentWriter, GraphemesGiveTheTextBackAtTheBoundariesOfTheConformanceFile) {
    const auto cases =
        measure::testing::readBreakCases(std::string(TALLIX_UCD_DIR) + "/auxiliary/GraphemeBreakTest.txt");
    if (!cases) GTEST_SKIP() << "auxiliary/GraphemeBreakTest.txt not found under " TALLIX_UCD_DIR;
    // A file that was read but yielded few cases would let the loop pass while checking next to
    // nothing.
    ASSERT_GT(cases->size(), 800u);
    int failures = 0;
    for (const measure::testing::BreakCase& c : *cases) {
        std::string want;
        for (const CodePoint cp : c.text) text::appendUtf8(want, cp);
        const std::string records = segmentsOf(SegmentUnit::Graphemes, c.text);
        std::string joined;
        // breaks[i] says whether a boundary lies before code point i, with one more entry for the
        // end of the text. Records give only where a piece starts, so the end is set by hand:
        // three code points with records at 0 and 2 give true, false, true, true.
        std::vector<bool> breaks(c.text.size() + 1, false);
        breaks.back() = true;
        std::size_t start = 0;
        for (std::size_t eol; (eol = records.find('\n', start)) != std::string::npos; start = eol + 1) {
            const Result<text::JsonValue> record = text::parseJson(records.substr(start, eol - start));
            ASSERT_TRUE(record.has_value()) << describe(c);
            const text::JsonValue* piece = record->member("text");
            const text::JsonValue* offset = record->member("cp_offset");
            ASSERT_TRUE(piece != nullptr && piece->string() != nullptr && offset != nullptr &&
                        offset->integer() != nullptr)
                << describe(c);
            joined += *piece->string();
            // at() throws on an offset beyond the text instead of writing outside the vector.
            breaks.at(static_cast<std::size_t>(*offset->integer())) = true;
        }
        // start is now just past the last newline, so this fails if an unterminated record follows
        // it.
        EXPECT_EQ(start, records.size()) << describe(c);
        // Every failing case is counted, but only the first ten are described, which keeps the
        // output readable when a rule breaks many of them.
        if ((joined != want || breaks != c.breaks) && ++failures <= 10) ADD_FAILURE() << describe(c);
    }
    EXPECT_EQ(failures, 0);
}

TEST(SegmentWriter, StreamedTextIsEscapedAsTheJsonWriterEscapes) {
    for (CodePoint c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not characters and have no valid UTF-8 form, so there is nothing to
        // compare.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string utf8;
        text::appendUtf8(utf8, c);
        char buf[text::kMaxJsonCodePoint];
        std::string streamed = "\"";
        // putJsonCodePoint writes only the escaped character and returns its length, while
        // jsonString yields a complete literal, hence the quotes added on both sides.
        streamed.append(buf, text::putJsonCodePoint(buf, c));
        streamed += '"';
        ASSERT_EQ(streamed, text::jsonString(utf8)) << std::hex << c;
    }
}

TEST(SegmentWriter, WordsAndLinesGiveTheirTextBack) {
    // "ab, 12\r\ncd" : words ab, 12, cd; lines "ab, 12" and "cd".
    const std::vector<CodePoint> text{'a', 'b', ',', ' ', '1', '2', '\r', '\n', 'c', 'd'};
    EXPECT_EQ(segmentsOf(SegmentUnit::Words, text),
              "{\"file\":\"t\",\"line\":1,\"column\":1,\"byte\":0,\"cp_offset\":0,\"text\":\"ab\",\"width\":2,"
              "\"kind\":\"letter\"}\n"
              "{\"file\":\"t\",\"line\":1,\"column\":5,\"byte\":4,\"cp_offset\":4,\"text\":\"12\",\"width\":2,"
              "\"kind\":\"number\"}\n"
              "{\"file\":\"t\",\"line\":2,\"column\":1,\"byte\":8,\"cp_offset\":8,\"text\":\"cd\",\"width\":2,"
              "\"kind\":\"letter\"}\n");
    // The line terminator is in neither the text nor the width: "ab, 12" has width 6, yet the next
    // line starts at byte 8.
    EXPECT_EQ(segmentsOf(SegmentUnit::Lines, text),
              "{\"file\":\"t\",\"line\":1,\"column\":1,\"byte\":0,\"cp_offset\":0,\"text\":\"ab, 12\",\"width\":6}\n"
              "{\"file\":\"t\",\"line\":2,\"column\":1,\"byte\":8,\"cp_offset\":8,\"text\":\"cd\",\"width\":2}\n");
}

TEST(SegmentWriter, OffsetsCarryIntoMoreDigits) {
    // Offsets are written by adding to the digits written before: every
    // carry, into a ninth digit, a seventeenth, and back to fewer.
    const std::vector<CodePoint> text{'a', 0xE9, 'b'};
    // The first start goes from 99,999,998 to 100,000,001 within the text, from eight digits to
    // nine; the second goes from sixteen to seventeen in the same way. The third already has
    // twenty digits, close to the top of 64 bits.
    for (const std::uint64_t start : {std::uint64_t{99'999'998}, std::uint64_t{9'999'999'999'999'998},
                                      std::uint64_t{12'345'678'901'234'567'890u}}) {
        const std::string records = captured([&](text::Writer& out) {
            SegmentWriter w(out, {SegmentUnit::Graphemes});
            w.begin("t", 1, start);
            w.codePoints(text.data(), text.size());
            w.end();
            // The same writer takes a second file, whose line, column and both offsets must start
            // afresh, dropping from many digits to a single 0.
            w.begin("u", 1, 0);
            w.codePoints(text.data(), 1);
            w.end();
        });
        const auto record = [](const char* file, int column, std::uint64_t byte, int cp, const char* piece) {
            return std::string("{\"file\":\"") + file + "\",\"line\":1,\"column\":" + std::to_string(column) +
                   ",\"byte\":" + std::to_string(byte) + ",\"cp_offset\":" + std::to_string(cp) + ",\"text\":\"" +
                   piece + "\",\"width\":1}\n";
        };
        // U+00E9 takes two bytes at unit width 1, so "b" is at byte start + 3 but at code point
        // offset 2.
        EXPECT_EQ(records, record("t", 1, start, 0, "a") + record("t", 2, start + 1, 1, "\xC3\xA9") +
                               record("t", 3, start + 3, 2, "b") + record("u", 1, 0, 0, "a"))
            << start;
    }
}

}  // namespace
}  // namespace tallix::report
