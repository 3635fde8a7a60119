// The checker on its own: classes, exact positions in the five encodings
// and across read-buffer boundaries, a benign corpus in many scripts that
// must give nothing, and an attack corpus that must give exactly its
// findings.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "check/classes.hpp"
#include "scan/reader.hpp"
#include "text/utf8.hpp"

namespace tallix::check {
namespace {

struct Collect : FindingSink {
    std::vector<Finding> found;
    void finding(const Finding& f) override { found.push_back(f); }
};

// Encodes code points in one of the five encodings, without a mark.
std::string encode(const std::u32string& text, std::string_view encoding) {
    std::string out;
    for (char32_t ch : text) {
        const auto c = static_cast<std::uint32_t>(ch);
        if (encoding == "UTF-8") {
            text::appendUtf8(out, static_cast<CodePoint>(c));
        } else if (encoding.starts_with("UTF-16")) {
            std::vector<std::uint16_t> units;
            if (c >= 0x10000) {
                units = {static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)),
                         static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
            } else {
                units = {static_cast<std::uint16_t>(c)};
            }
            for (std::uint16_t u : units) {
                if (encoding == "UTF-16LE") {
                    out += static_cast<char>(u & 0xFF);
                    out += static_cast<char>(u >> 8);
                } else {
                    out += static_cast<char>(u >> 8);
                    out += static_cast<char>(u & 0xFF);
                }
            }
        } else {
            for (int k = 0; k < 4; ++k) {
                const int shift = encoding == "UTF-32LE" ? 8 * k : 8 * (3 - k);
                out += static_cast<char>((c >> shift) & 0xFF);
            }
        }
    }
    return out;
}

// Runs the checker over `bytes` read through a buffer of `capacity` bytes.
std::vector<Finding> check(const std::string& bytes, ClassSet classes = kDefaultClasses, std::string_view encoding = "",
                           std::size_t capacity = 1 << 16, bool contexts = false) {
    std::size_t pos = 0;
    scan::Source src(
        [&](void* buf, std::size_t n) -> ssize_t {
            const std::size_t k = std::min(n, bytes.size() - pos);
            std::memcpy(buf, bytes.data() + pos, k);
            pos += k;
            return static_cast<ssize_t>(k);
        },
        "test", capacity);
    Collect sink;
    Checker checker({classes, {}, contexts}, sink);
    const std::optional<scan::Encoding> requested = scan::parseEncoding(encoding).value();
    const scan::ByteOrderMark bom = scan::detectByteOrderMark(src);
    checker.begin(scan::unitWidth(scan::settledEncoding(bom, requested)), static_cast<std::uint64_t>(bom.length));
    // Half the code points one at a time, half in batches.
    Checker::Batch batch(checker);
    const scan::ReadResult r = scan::readInput(src, "test", requested, [&](CodePoint c) {
        if (c % 2 == 0) {
            batch(c);
        } else {
            batch.flush();
            checker.feed(c);
        }
    });
    batch.flush();
    EXPECT_TRUE(r.status.has_value());
    checker.end();
    return sink.found;
}

std::string u8(const std::u32string& s) { return encode(s, "UTF-8"); }

TEST(Classes, OneClassPerCharacterInTableOrder) {
    struct Case {
        std::u32string text;
        ClassSet classes;
        CodePoint cp;
        Class cls;
        Reason reason;
    };
    const Case cases[] = {
        {U"a\u202Eb", kDefaultClasses, 0x202E, Class::Bidi, Reason::StillOpen},
        {U"a\u200Fb", kDefaultClasses, 0x200F, Class::Bidi, Reason::None},
        {U"x\u200By", kDefaultClasses, 0x200B, Class::Invisible, Reason::None},
        {U"x\u00A0y", kDefaultClasses, 0x00A0, Class::Invisible, Reason::Blank},
        {U"x\u3164y", kDefaultClasses, 0x3164, Class::Invisible, Reason::None},
        {U"a\u200Db", kDefaultClasses, 0x200D, Class::Invisible, Reason::NoSequence},
        {U"a\uFE0F", kDefaultClasses, 0xFE0F, Class::Invisible, Reason::NoSequence},
        {U"a\u0007", kDefaultClasses, 0x0007, Class::Control, Reason::None},
        {U"a\u0085", kDefaultClasses, 0x0085, Class::Control, Reason::None},
        {U"a\uFFFF", kDefaultClasses, 0xFFFF, Class::Nonchar, Reason::None},
        {U"a\u0378", kDefaultClasses, 0x0378, Class::Unassigned, Reason::None},
        {U"a\uE000", kAllClasses, 0xE000, Class::Private, Reason::None},
        {U"a\uFEFF", bit(Class::Bom), 0xFEFF, Class::Bom, Reason::None},
        {U"a\uFEFF", kAllClasses, 0xFEFF, Class::Invisible, Reason::None},
        {U"caf\u00E9", bit(Class::Nonascii), 0x00E9, Class::Nonascii, Reason::None},
        {U"p\u0430ypal", kAllClasses, 0x0430, Class::Confusable, Reason::Confusable},
        {U"\u03A9mega", kDefaultClasses, 0x03A9, Class::Confusable, Reason::MixedScript},
    };
    for (const Case& c : cases) {
        const std::vector<Finding> got = check(u8(c.text), c.classes);
        ASSERT_EQ(got.size(), 1u) << std::hex << c.cp;
        EXPECT_EQ(got[0].cp, c.cp);
        EXPECT_EQ(got[0].cls, c.cls) << std::hex << c.cp;
        EXPECT_EQ(got[0].reason, c.reason) << std::hex << c.cp;
    }
    // Nothing outside the requested classes, nothing allowed.
    EXPECT_TRUE(check(u8(U"a\uE000b\uFEFFc"), bit(Class::Control)).empty());
    EXPECT_TRUE(check(u8(U"x\u00A0y\u200B"), bit(Class::Bidi)).empty());
}

TEST(Classes, NfcOnceAtTheFirstDifference) {
    // e + U+0301 composes: the e is where the text stops being NFC; the
    // second decomposed letter adds nothing.
    const std::string text = u8(U"caf\u00E9 cafe\u0301 ne\u0301e\u0301");
    for (std::size_t capacity : {std::size_t{4}, std::size_t{1} << 16}) {
        const std::vector<Finding> got = check(text, bit(Class::Nfc), "", capacity);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].cp, U'e');
        EXPECT_EQ(got[0].reason, Reason::NotNfc);
        EXPECT_EQ(got[0].pos.column, 9u);
        EXPECT_EQ(got[0].pos.byte, 9u);
    }
    EXPECT_TRUE(check(u8(U"caf\u00E9 \uAC00 \u0915\u094D\u0937"), bit(Class::Nfc)).empty());
    // In input order among other findings; a character reported under an
    // earlier class is not reported again; once per input.
    const std::vector<Finding> mixed =
        check(u8(U"\u202Ea\u0301\u200B\nA\u030A"), bit(Class::Bidi) | bit(Class::Nfc) | bit(Class::Invisible));
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].cls, Class::Bidi);
    EXPECT_EQ(mixed[1].cls, Class::Nfc);
    EXPECT_EQ(mixed[1].pos.column, 2u);
    EXPECT_EQ(mixed[2].cls, Class::Invisible);
    // Canonical order alone: the second mark is where it differs.
    const std::vector<Finding> order = check(u8(U"a\u0301\u0316"), kAllClasses);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].cls, Class::Nfc);
    EXPECT_EQ(order[2].cls, Class::Nonascii);
    EXPECT_EQ(order[1].cp, 0x0301);
    EXPECT_EQ(order[1].cls, Class::Nonascii);
}

TEST(Classes, ParseListsAndErrors) {
    EXPECT_EQ(parseClasses("all").value(), kAllClasses);
    EXPECT_EQ(parseClasses("bidi,bom").value(), bit(Class::Bidi) | bit(Class::Bom));
    EXPECT_EQ(parseClasses("bidi,foo").error().text(), "unknown class `foo'");
    EXPECT_EQ(parseClasses("").error().text(), "unknown class `'");
    const auto allow = parseAllow("U+200D,2000-U+200A").value();
    ASSERT_EQ(allow.size(), 2u);
    EXPECT_EQ(allow[1].lo, 0x2000);
    EXPECT_EQ(allow[1].hi, 0x200A);
    for (std::string_view bad : {"U+", "U+110000", "200A-2000", "x", "U+20,,"}) {
        EXPECT_FALSE(parseAllow(bad).has_value()) << bad;
    }
}

TEST(Positions, ExactInEveryEncodingAndBufferSize) {
    // Line ends: LF, CR LF, lone CR; a supplementary character before the
    // finding shifts bytes differently in each encoding.
    const std::u32string text = U"ab\ncd\r\n\U0001F600x\ry\u202Ez\n";
    for (std::string_view enc : {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
        const std::string bytes = encode(text, enc);
        std::uint64_t want = 0;
        for (char32_t ch : std::u32string(U"ab\ncd\r\n\U0001F600x\ry"))
            want += encode(std::u32string(1, ch), enc).size();
        for (std::size_t cap : {4, 5, 7, 64, 65536}) {
            const std::vector<Finding> got = check(bytes, kDefaultClasses, enc, cap);
            ASSERT_EQ(got.size(), 1u) << enc << " " << cap;
            EXPECT_EQ(got[0].pos.line, 4u) << enc << " " << cap;
            EXPECT_EQ(got[0].pos.column, 2u) << enc << " " << cap;
            EXPECT_EQ(got[0].pos.byte, want) << enc << " " << cap;
            EXPECT_EQ(got[0].pos.index, 11u) << enc << " " << cap;
        }
    }
}

TEST(Positions, ByteOrderMarkCountsAndCRLFCutByTheBuffer) {
    const std::string bytes = "\xEF\xBB\xBF" + std::string("a\r\n\x07");
    for (std::size_t cap : {4, 5, 6}) {
        const std::vector<Finding> got = check(bytes, kDefaultClasses, "", cap);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].pos.line, 2u) << cap;
        EXPECT_EQ(got[0].pos.column, 1u);
        EXPECT_EQ(got[0].pos.byte, 6u);
    }
}

TEST(Positions, FirstNulWhateverTheFeed) {
    Collect sink;
    Checker checker({kDefaultClasses, {}, false}, sink);
    for (int way = 0; way < 3; ++way) {
        checker.begin(1u, 3);
        const std::u32string points = U"ab\n\u00E9" + std::u32string(1, U'\0') + U"d" + std::u32string(1, U'\0');
        if (way == 0) {
            checker.feedAscii(reinterpret_cast<const unsigned char*>("ab\n"), 3);
            for (const char32_t c : points.substr(3)) checker.feed(static_cast<CodePoint>(c));
        } else if (way == 1) {
            std::vector<CodePoint> block(points.begin(), points.end());
            checker.feedBlock(block.data(), block.size());
        } else {
            for (const char32_t c : points) checker.feedGeneral(static_cast<CodePoint>(c));
        }
        const Position at = checker.firstNul();
        EXPECT_EQ(at.line, 2u) << way;
        EXPECT_EQ(at.column, 2u) << way;
        EXPECT_EQ(at.byte, 3u + 5u) << way;  // after the mark, "ab\n" and the two bytes of U+00E9
        EXPECT_EQ(at.index, 4u) << way;
        checker.end();
    }
}

TEST(Contexts, LineHashOfTheCutWithoutMarks) {
    const std::string zwsp = "\xE2\x80\x8B";
    const std::string line = std::string(100, 'a') + zwsp + std::string(100, 'b');
    const std::pair<std::string, std::string> cases[] = {
        {"x" + zwsp + " = 1;\nnext\n", "x" + zwsp + " = 1;"},
        {"x" + zwsp + "\r\n", "x" + zwsp},
        {line + "\n", std::string(48, 'a') + zwsp + std::string(48, 'b')},
    };
    for (const auto& [text, cut] : cases) {
        Collect sink;
        CheckConfig config{kDefaultClasses, {}, true};
        config.lineHashes = true;
        Checker checker(config, sink);
        checker.begin(1u, 0);
        std::vector<CodePoint> points;
        for (std::string_view rest = text; !rest.empty();) {
            const text::Utf8Step step = text::decodeUtf8(rest);
            points.push_back(step.codePoint);
            rest.remove_prefix(static_cast<std::size_t>(step.length));
        }
        checker.feedBlock(points.data(), points.size());
        checker.end();
        ASSERT_EQ(sink.found.size(), 1u) << text;
        EXPECT_EQ(sink.found[0].lineHash, lineHash(cut)) << text;
    }
}

TEST(Contexts, LineCutAroundTheFindingWithCaret) {
    const std::vector<Finding> got = check(u8(U"\tx = \"\u202E\";\n"), kDefaultClasses, "", 1 << 16, true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].context, "\tx = \"<U+202E>\";");
    EXPECT_EQ(got[0].caretPad, "\t     ");
    const std::string longLine = std::string(100, 'a') + "\x07" + std::string(100, 'b') + "\n";
    const std::vector<Finding> cut = check(longLine, kDefaultClasses, "", 1 << 16, true);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].context, "..." + std::string(48, 'a') + "<U+0007>" + std::string(48, 'b') + "...");
    EXPECT_EQ(cut[0].caretPad, std::string(51, ' '));
}

// Ordinary text in many scripts: no finding under the default classes.
TEST(Corpus, BenignTextGivesNothing) {
    const char* const samples[] = {
        "Crème brûlée, naïve façade, Ångström, cœur, æble, kapı, Straße, Dvořák, Łódź.",
        "Καλημέρα κόσμε! Ελλάδα 2024.",
        "Привет, мир! Сор и сок. Съешь же ещё этих мягких французских булок.",
        "مرحبا بالعالم ١٢٣",
        "می\u200Cخواهم نمی\u200Cدانم",
        "שלום עולם",
        "क्\u200Dष नमस्\u200Cते हिन्दी",
        "র\u200D্যাব ক্\u200Cষ বাংলা",
        "สวัสดีครับ ภาษาไทย",
        "葛\U000E0100城市 漢字 辻\U000E0101",
        "食べる、コーヒーを飲む。ひらがなとカタカナ。",
        "한국語 안녕하세요",
        "👍🏽 🇫🇷 1\uFE0F\u20E3 #\uFE0F\u20E3 👨\u200D👩\u200D👧 ❤\uFE0F 🏳\uFE0F\u200D🌈 "
        "🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F 👩🏽\u200D💻",
    };
    for (const char* s : samples) {
        const std::vector<Finding> got = check(std::string(s) + "\r\n");
        EXPECT_TRUE(got.empty()) << s << ": U+" << std::hex << (got.empty() ? 0 : got[0].cp);
    }
}

// Attacks: exactly the expected findings, at exact positions.
TEST(Corpus, AttacksGiveExactlyTheirFindings) {
    const std::string text =
        u8(U"/* \u202E } \u2066if (admin)\u2069 \u2066 begin */\n"
           U"s = \"user\u202E \u2066// x\u2069\u2066\";\n"
           U"int is\u200BAdmin = 0;\n"
           U"if (p\u0430ypal && \u0440\u0430\u0443\u0440\u0430l) {}\n"
           U"x\u00A0= 1;\n");
    struct Want {
        std::uint64_t line, column;
        CodePoint cp;
        Class cls;
        Reason reason;
    };
    const Want want[] = {
        {1, 4, 0x202E, Class::Bidi, Reason::StillOpen},
        {1, 8, 0x2066, Class::Bidi, Reason::None},
        {1, 19, 0x2069, Class::Bidi, Reason::None},
        {1, 21, 0x2066, Class::Bidi, Reason::StillOpen},
        {2, 10, 0x202E, Class::Bidi, Reason::StillOpen},
        {2, 12, 0x2066, Class::Bidi, Reason::None},
        {2, 17, 0x2069, Class::Bidi, Reason::None},
        {2, 18, 0x2066, Class::Bidi, Reason::StillOpen},
        {3, 7, 0x200B, Class::Invisible, Reason::None},
        {4, 6, 0x0430, Class::Confusable, Reason::Confusable},
        {4, 15, 0x0440, Class::Confusable, Reason::Confusable},
        {4, 16, 0x0430, Class::Confusable, Reason::Confusable},
        {4, 17, 0x0443, Class::Confusable, Reason::Confusable},
        {4, 18, 0x0440, Class::Confusable, Reason::Confusable},
        {4, 19, 0x0430, Class::Confusable, Reason::Confusable},
        {5, 2, 0x00A0, Class::Invisible, Reason::Blank},
    };
    const std::vector<Finding> got = check(text, kDefaultClasses, "", 7);
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].pos.line, want[i].line) << i;
        EXPECT_EQ(got[i].pos.column, want[i].column) << i;
        EXPECT_EQ(got[i].cp, want[i].cp) << i;
        EXPECT_EQ(got[i].cls, want[i].cls) << i;
        EXPECT_EQ(got[i].reason, want[i].reason) << i;
    }
}

}  // namespace
}  // namespace tallix::check
