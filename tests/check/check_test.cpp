// The checker on its own: classes, exact positions in the five encodings
// and across read-buffer boundaries, a benign corpus in many scripts that
// must give nothing, and an attack corpus that must give exactly its
// findings.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "check/classes.hpp"
#include "scan/reader.hpp"
#include "text/utf8.hpp"

namespace tallix::check {
namespace {

// Keeps a copy of each finding in the order the checker reports it, so tests can index into
// `found` and check order and count as well as content.
struct Collect : FindingSink {
    std::vector<Finding> found;
    void finding(const Finding& f) override { found.push_back(f); }
};

// Encodes code points in one of the five encodings, without a mark.
std::string encode(const std::u32string& text, std::string_view encoding) {
    std::string out;
    for (char32_t ch : text) {
        const auto c = static_cast<std::uint32_t>(ch);
        // The name is matched loosely: a "UTF-16" name other than "UTF-16LE" is written
        // big-endian, and whatever is neither UTF-8 nor UTF-16 falls through to the UTF-32 branch,
        // big-endian unless it is "UTF-32LE". A misspelt name therefore gives bytes, not an error.
        if (encoding == "UTF-8") {
            text::appendUtf8(out, static_cast<CodePoint>(c));
        } else if (encoding.starts_with("UTF-16")) {
            std::vector<std::uint16_t> units;
            if (c >= 0x10000) {
                // A surrogate pair carries the 20 bits left after subtracting 0x10000, the high
                // ten first. U+1F600 leaves 0xF600, whose high part 0x3D gives 0xD83D and whose
                // low part 0x200 gives 0xDE00.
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
                // Little-endian emits the lowest byte first, with shifts 0, 8, 16, 24; big-endian
                // runs the same shifts backwards from 24.
                const int shift = encoding == "UTF-32LE" ? 8 * k : 8 * (3 - k);
                out += static_cast<char>((c >> shift) & 0xFF);
            }
        }
    }
    return out;
}

// Runs the checker over `bytes` read through a buffer of `capacity` bytes.
std::vector<Finding> check(const std::string& bytes, ClassSet classes = kDefaultClasses, std::string_view encoding = "",
                           std::size_t capacity = 1 << 16, bool contexts = false,
                           ScriptLevel level = ScriptLevel::Highly) {
    // The read callback holds this by reference and moves it on, so successive refills continue
    // where the last one stopped.
    std::size_t pos = 0;
    scan::Source src(
        [&](void* buf, std::size_t n) -> ssize_t {
            // Once the bytes are used up k is 0, and returning 0 is how a read-style source
            // signals the end of input.
            const std::size_t k = std::min(n, bytes.size() - pos);
            std::memcpy(buf, bytes.data() + pos, k);
            pos += k;
            return static_cast<ssize_t>(k);
        },
        "test", capacity);
    Collect sink;
    Checker checker({classes, {}, contexts, true, level}, sink);
    // The result is unwrapped without a check, so tests may pass only encoding names that
    // parseEncoding accepts.
    const std::optional<scan::Encoding> requested = scan::parseEncoding(encoding).value();
    const scan::ByteOrderMark bom = scan::detectByteOrderMark(src);
    // The mark is detected before begin because both arguments depend on it: the settled encoding
    // gives the bytes per code unit, and the length of the mark is the byte offset at which
    // counting starts. Findings after a UTF-8 mark are thus placed three bytes further on.
    checker.begin(scan::unitWidth(scan::settledEncoding(bom, requested)), static_cast<std::uint64_t>(bom.length));
    // Half the code points one at a time, half in batches.
    Checker::Batch batch(checker);
    const scan::ReadResult r = scan::readInput(src, "test", requested, [&](CodePoint c) {
        // Parity picks the path, so ordinary text switches between the two often: in "ab" the a
        // (0x61) is fed directly and the b (0x62) goes into the batch.
        if (c % 2 == 0) {
            batch(c);
        } else {
            // Earlier even code points may still wait in the batch. They have to reach the checker
            // before this one, or it would see the text out of order and the positions would
            // shift.
            batch.flush();
            checker.feed(c);
        }
    });
    // Input that ends in even code points leaves them in the batch; they must be handed over
    // before end() closes the input.
    batch.flush();
    EXPECT_TRUE(r.status.has_value());
    checker.end();
    return sink.found;
}

std::string u8(const std::u32string& s) { return encode(s, "UTF-8"); }

TEST(Classes, OneClassPerCharacterInTableOrder) {
    // Each text is built to give exactly one finding under `classes`, even where it holds several
    // suspicious characters, as in the last row, where a three-letter word is reported once at its
    // first letter.
    struct Case {
        std::u32string text;
        ClassSet classes;
        CodePoint cp;
        Class cls;
        Reason reason;
    };
    // Some characters fit several classes, and the requested set decides which one is reported.
    // U+FEFF is Bom when only Bom is asked for but Invisible under kAllClasses; U+2003 is
    // Invisible by default and Spaces when Spaces is requested alone.
    const Case cases[] = {
        {U"a\u202Eb", kDefaultClasses, 0x202E, Class::Bidi, Reason::StillOpen},
        {U"a\u200Fb", kDefaultClasses, 0x200F, Class::Bidi, Reason::None},
        {U"x\u200By", kDefaultClasses, 0x200B, Class::Invisible, Reason::None},
        {U"x\u2003y", kDefaultClasses, 0x2003, Class::Invisible, Reason::Blank},
        {U"x\u00A0y", bit(Class::Spaces), 0x00A0, Class::Spaces, Reason::None},
        {U"x\u3000y", kAllClasses | bit(Class::Spaces), 0x3000, Class::Nonascii, Reason::None},
        {U"x\u2003y", bit(Class::Spaces), 0x2003, Class::Spaces, Reason::None},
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
        {U"\u217Dount", kDefaultClasses, 0x217D, Class::Confusable, Reason::Confusable},
        {U"int \u0441\u043E\u0440 = 1;", kDefaultClasses, 0x0441, Class::Confusable, Reason::ReadsAs},
    };
    for (const Case& c : cases) {
        const std::vector<Finding> got = check(u8(c.text), c.classes);
        // This has to stop the test rather than just record a failure, since the lines below read
        // got[0].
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
    // A boundary after four bytes falls between the two bytes of the first U+00E9, at offsets 3
    // and 4, so a character cut in half must neither break the comparison nor shift the position.
    for (std::size_t capacity : {std::size_t{4}, std::size_t{1} << 16}) {
        const std::vector<Finding> got = check(text, bit(Class::Nfc), "", capacity);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].cp, U'e');
        EXPECT_EQ(got[0].reason, Reason::NotNfc);
        // Columns count characters from 1 and bytes count from 0. The e is the ninth character,
        // and eight characters precede it, one of them two bytes long, so both numbers come out as
        // 9.
        EXPECT_EQ(got[0].pos.column, 9u);
        EXPECT_EQ(got[0].pos.byte, 9u);
    }
    // A composed letter, a Hangul syllable and a Devanagari cluster that has no composed form are
    // already NFC, so text beyond ASCII alone is no reason for a finding.
    EXPECT_TRUE(check(u8(U"caf\u00E9 \uAC00 \u0915\u094D\u0937"), bit(Class::Nfc)).empty());
    // In input order among other findings; a character reported under an
    // earlier class is not reported again; once per input.
    const std::vector<Finding> mixed =
        check(u8(U"\u202Ea\u0301\u200B\nA\u030A"), bit(Class::Bidi) | bit(Class::Nfc) | bit(Class::Invisible));
    // The A with U+030A on the second line would compose too, but the one Nfc finding has already
    // been spent on the a in column 2.
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].cls, Class::Bidi);
    EXPECT_EQ(mixed[1].cls, Class::Nfc);
    EXPECT_EQ(mixed[1].pos.column, 2u);
    EXPECT_EQ(mixed[2].cls, Class::Invisible);
    // Canonical order alone: the second mark is where it differs.
    const std::vector<Finding> order = check(u8(U"a\u0301\u0316"), kAllClasses);
    // The Nfc finding does not swallow those that follow: U+0301 is still reported under Nonascii,
    // and so is the last finding.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].cls, Class::Nfc);
    EXPECT_EQ(order[2].cls, Class::Nonascii);
    EXPECT_EQ(order[1].cp, 0x0301);
    EXPECT_EQ(order[1].cls, Class::Nonascii);
}

// Mixed scripts in one word, level by level: the first character beyond
// the level, or nothing.
TEST(Classes, ScriptLevels) {
    struct Case {
        std::u32string text;
        CodePoint highly, moderately, single, ascii;  // 0: nothing
    };
    // Where Latin letters share the word, the character named is the first one that is not Latin,
    // even if the word starts with it: U+6211 in the third row. Without Latin, the first character
    // sets the script and a later one breaks it, as U+03B1 does after U+0436. In the last row Han
    // and Katakana pass together even at the single level, so the Thai letter is the first one
    // beyond it.
    const Case cases[] = {
        {U"iPhone\u7528\u306EUSB\u30B1\u30FC\u30D6\u30EB", 0, 0, 0x7528, 0x7528},
        {U"Windows\u7248", 0, 0, 0x7248, 0x7248},
        {U"\u6211\u7528iPhone\u62CD\u7167", 0, 0, 0x6211, 0x6211},
        {U"\uD55C\uAD6D\uC5B4Korean\uD14D\uC2A4\uD2B8", 0, 0, 0xD55C, 0xD55C},
        {U"Thai\u0E44\u0E17\u0E22", 0x0E44, 0, 0x0E44, 0x0E44},
        {U"Beta\u0436", 0x0436, 0x0436, 0x0436, 0x0436},
        {U"\u03B1\u03B2\u03B3", 0, 0, 0, 0x03B1},
        {U"\u0436\u03B1", 0x03B1, 0x03B1, 0x03B1, 0x0436},
        {U"\u6F22\u30AB\u0E44", 0x0E44, 0x0E44, 0x0E44, 0x6F22},
    };
    for (const Case& c : cases) {
        // The order has to match the ScriptLevel enumerators, because the loop index is cast to
        // the level and also picks the expected value.
        const CodePoint want[] = {c.highly, c.moderately, c.single, c.ascii};
        for (std::size_t level = 0; level < 4; ++level) {
            const std::vector<Finding> got =
                check(u8(c.text), kDefaultClasses, "", 1 << 16, false, static_cast<ScriptLevel>(level));
            if (want[level] == 0) {
                EXPECT_TRUE(got.empty()) << kScriptLevelNames[level] << " " << std::hex
                                         << static_cast<std::uint32_t>(c.text[0]);
                continue;
            }
            ASSERT_EQ(got.size(), 1u) << kScriptLevelNames[level] << " " << std::hex
                                      << static_cast<std::uint32_t>(c.text[0]);
            EXPECT_EQ(got[0].cp, want[level]) << kScriptLevelNames[level];
            // At the strictest level the reason is NotAscii even for a word that does mix scripts,
            // such as the one with U+0436 after "Beta".
            EXPECT_EQ(got[0].reason, level == 3 ? Reason::NotAscii : Reason::MixedScript);
        }
    }
    // Level names are matched exactly, including case; anything else gives no value rather than a
    // default level.
    EXPECT_EQ(parseScriptLevel("moderately"), ScriptLevel::Moderately);
    EXPECT_EQ(parseScriptLevel("ascii"), ScriptLevel::Ascii);
    EXPECT_FALSE(parseScriptLevel("Highly").has_value());
    EXPECT_FALSE(parseScriptLevel("").has_value());
}

// A word of look-alikes alone reads as an ASCII word on a line of ASCII
// words; on a line with words of its own script it is ordinary text.
TEST(Classes, WordsReadAsAscii) {
    struct Case {
        std::u32string text;
        std::string readsAs;  // "" for nothing
    };
    // A word followed by U+0436 gives nothing, just as one preceded by it does, so the verdict on
    // a word depends on text that comes after it on the line. One letter without an ASCII
    // look-alike inside the word also rules it out, and symbols such as U+2502 are not read as
    // words.
    const Case cases[] = {
        {U"int \u0441\u043E\u0440 = 1;", "cop"},
        {U"\uFF50\uFF41\uFF59\uFF50\uFF41\uFF4C", "paypal"},
        {U"x = \U0001D429\U0001D41A\U0001D432;", "pay"},
        {U"\u0441\u043E\u0440 \u0436", ""},
        {U"\u0436 \u0441\u043E\u0440", ""},
        {U"caf\u00E9 \u0441\u043E\u0440", ""},
        {U"\u0441\u043E\u0440\u0436", ""},
        {U"\u3007 ok", "O"},
        {U"\u2502 src \u2502 x \u2223 y", ""},
    };
    for (const Case& c : cases) {
        // Three bytes is less than one of the mathematical letters such as U+1D429, which take
        // four in UTF-8, so the word and its line have to be carried across refills.
        for (std::size_t capacity : {std::size_t{3}, std::size_t{1} << 16}) {
            const std::vector<Finding> got = check(u8(c.text + U"\n"), kDefaultClasses, "", capacity);
            if (c.readsAs.empty()) {
                EXPECT_TRUE(got.empty()) << std::hex << static_cast<std::uint32_t>(c.text[0]);
                continue;
            }
            ASSERT_EQ(got.size(), 1u) << c.readsAs;
            EXPECT_EQ(got[0].reason, Reason::ReadsAs);
            EXPECT_EQ(reasonText(got[0]), "reads as '" + c.readsAs + "'");
        }
    }
    // Found under nonascii already: confusable on a line of ASCII words,
    // nonascii again on a line of other words.
    const std::vector<Finding> both =
        check(u8(U"\u0441\u043E\u0440 x\n\u0441\u043E\u0440 \u0436\n"), kDefaultClasses | bit(Class::Nonascii));
    // The first line gives three findings, the leading letter as Confusable and the other two as
    // Nonascii. The second gives four, its three letters and U+0436, so index 3 is the same U+0441
    // as index 0 under a different class.
    ASSERT_EQ(both.size(), 7u);
    EXPECT_EQ(both[0].cls, Class::Confusable);
    EXPECT_EQ(both[1].cls, Class::Nonascii);
    EXPECT_EQ(both[3].cls, Class::Nonascii);
    EXPECT_EQ(both[3].cp, 0x0441);
}

// Every code point whose skeleton is one ASCII letter or digit, beyond the
// letters of Latin-1 and Latin Extended-A, is found inside an ASCII word.
TEST(Classes, EveryLookAlikeOfAnAsciiLetterOrDigit) {
    std::ifstream in(TALLIX_UCD_DIR "/security/confusables.txt");
    // The data file is an optional part of the setup, so its absence skips the test instead of
    // failing it.
    if (!in) GTEST_SKIP() << "security/confusables.txt not found under " TALLIX_UCD_DIR;
    std::string line;
    std::size_t tried = 0;
    while (std::getline(in, line)) {
        // "217D ;\t0063 ;\tMA\t# ..."
        const auto semi = line.find(';');
        if (line.empty() || line[0] == '#' || semi == std::string::npos) continue;
        const auto second = line.find(';', semi + 1);
        std::string source = line.substr(0, semi);
        // If there is no second semicolon, the unsigned length becomes huge and substr simply
        // stops at the end of the line.
        std::string target = line.substr(semi + 1, second - semi - 1);
        std::erase_if(source, [](char ch) { return ch == ' ' || ch == '\t' || ch == '\xEF'; });
        std::erase_if(target, [](char ch) { return ch == ' ' || ch == '\t'; });
        // Checking the digits first keeps std::stoul from throwing on text that is not a number,
        // and six digits are enough for the highest code point.
        const auto hex = [](const std::string& h) {
            return !h.empty() && h.size() <= 6 && h.find_first_not_of("0123456789ABCDEF") == std::string::npos;
        };
        // With the blanks removed, a target of several code points runs together: "0072 006E"
        // becomes "0072006E". Requiring four digits therefore keeps only targets of one code
        // point.
        if (!hex(source) || target.size() != 4 || !hex(target)) continue;
        const auto cp = static_cast<CodePoint>(std::stoul(source, nullptr, 16));
        const auto to = std::stoul(target, nullptr, 16);
        // U+017F is the last letter of Latin Extended-A, so 0x180 is the first code point tried.
        if (cp < 0x180 || !std::isalnum(static_cast<int>(to)) || to >= 0x80) continue;
        ++tried;
        const std::vector<Finding> got = check(u8(U"ab" + std::u32string(1, static_cast<char32_t>(cp)) + U"cd"));
        ASSERT_EQ(got.size(), 1u) << "U+" << std::hex << cp;
        EXPECT_EQ(got[0].cp, cp);
        EXPECT_EQ(got[0].cls, Class::Confusable) << "U+" << std::hex << cp;
        EXPECT_EQ(got[0].pos.column, 3u);
    }
    // Guards against an empty success: if the format changed and the loop skipped its lines, the
    // checks above would never run.
    EXPECT_GT(tried, 400u);
}

TEST(Classes, ParseListsAndErrors) {
    EXPECT_EQ(parseClasses("all").value(), kAllClasses);
    EXPECT_EQ(parseClasses("bidi,bom").value(), bit(Class::Bidi) | bit(Class::Bom));
    EXPECT_EQ(parseClasses("bidi,foo").error().text(), "unknown class `foo'");
    // An empty list is an error, not an empty set of classes.
    EXPECT_EQ(parseClasses("").error().text(), "unknown class `'");
    // The "U+" prefix may be left out at either end of a range, and a lone code point is an entry
    // of its own.
    const auto allow = parseAllow("U+200D,2000-U+200A").value();
    ASSERT_EQ(allow.size(), 2u);
    EXPECT_EQ(allow[1].lo, 0x2000);
    EXPECT_EQ(allow[1].hi, 0x200A);
    // These fail for different reasons: no digits, a value above U+10FFFF, a range running
    // backwards, a non-hexadecimal item, and empty items after a valid one.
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
        // The expected offset is summed from the encoded prefix: 14 bytes in UTF-8, 24 in UTF-16
        // and 44 in UTF-32. The literal in the loop must stay equal to the part of `text` before
        // U+202E.
        std::uint64_t want = 0;
        for (char32_t ch : std::u32string(U"ab\ncd\r\n\U0001F600x\ry"))
            want += encode(std::u32string(1, ch), enc).size();
        // Sizes 5 and 7 are no multiple of two or four, so buffer boundaries can fall inside
        // UTF-16 and UTF-32 units; 4 holds a single UTF-32 unit.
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
    // The mark is a literal of its own because a hexadecimal escape takes in all hexadecimal
    // digits that follow, and the "a" would become part of \xBF.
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
        // The starting offset of 3 stands for a UTF-8 mark that has already been consumed; the
        // same checker then goes through a begin and end for each way of feeding.
        checker.begin(1u, 3);
        // The NULs are added as counted strings because a literal converted to a string ends at
        // its first NUL. The second one must not replace the first as the reported position.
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
    // The hashed text holds the finding as the raw character, without the line end, and at most 48
    // characters on either side of it. The long line is cut there with no dots added.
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
        // The loop ends only because each decoding step over this valid UTF-8 consumes at least
        // one byte.
        for (std::string_view rest = text; !rest.empty();) {
            const text::Utf8Step step = text::decodeUtf8(rest);
            points.push_back(step.codePoint);
            rest.remove_prefix(static_cast<std::size_t>(step.length));
        }
        checker.feedBlock(points.data(), points.size());
        checker.end();
        ASSERT_EQ(sink.found.size(), 1u) << text;
        // Comparing with lineHash of the expected cut tests which text is hashed without fixing a
        // hash value in the test.
        EXPECT_EQ(sink.found[0].lineHash, lineHash(cut)) << text;
    }
}

TEST(Contexts, LineCutAroundTheFindingWithCaret) {
    const std::vector<Finding> got = check(u8(U"\tx = \"\u202E\";\n"), kDefaultClasses, "", 1 << 16, true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].context, "\tx = \"<U+202E>\";");
    // The tab is kept as a tab so that the caret lines up whatever the tab width; the five
    // characters between it and the finding become spaces.
    EXPECT_EQ(got[0].caretPad, "\t     ");
    const std::string longLine = std::string(100, 'a') + "\x07" + std::string(100, 'b') + "\n";
    const std::vector<Finding> cut = check(longLine, kDefaultClasses, "", 1 << 16, true);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].context, "..." + std::string(48, 'a') + "<U+0007>" + std::string(48, 'b') + "...");
    // Three columns for the leading dots and 48 for the kept characters make 51.
    EXPECT_EQ(cut[0].caretPad, std::string(51, ' '));
    // Look-alikes in a word of ASCII, marks and what has a class of its own
    // are shown by number too; the caret stays under the finding.
    const std::vector<Finding> marks =
        check(u8(U"sc\u043Ep\u0435 cafe\u0301 \u0441\u0442\u043E\n"), kDefaultClasses, "", 1 << 16, true);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].context, "sc<U+043E>p<U+0435> cafe<U+0301> \u0441\u0442\u043E");
    EXPECT_EQ(marks[0].caretPad, "  ");
    // The pad follows the shown width, not the source columns: two letters, eight characters for
    // <U+043E> and the p make 11.
    EXPECT_EQ(marks[1].caretPad, std::string(11, ' '));
    // Look-alikes before the ASCII letters of their word too.
    const std::vector<Finding> ahead = check(u8(U"\u043E\u0435xy = 1\n"), kDefaultClasses, "", 1 << 16, true);
    ASSERT_EQ(ahead.size(), 2u);
    EXPECT_EQ(ahead[0].context, "<U+043E><U+0435>xy = 1");
    EXPECT_EQ(ahead[1].context, "<U+043E><U+0435>xy = 1");
    EXPECT_EQ(ahead[1].caretPad, std::string(8, ' '));
}

// Ordinary text in many scripts: no finding under the default classes.
TEST(Corpus, BenignTextGivesNothing) {
    // Several samples hold characters that the Classes tests report elsewhere, such as U+200D and
    // U+FE0F. Here they stand in Indic clusters or emoji sequences, where they belong, so these
    // samples fail if the checker ignores the neighbours.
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
        ("👍🏽 🇫🇷 1\uFE0F\u20E3 #\uFE0F\u20E3 👨\u200D👩\u200D👧 ❤\uFE0F 🏳\uFE0F\u200D🌈 "
         "🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F 👩🏽\u200D💻"),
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
           U"x\u00A0= 1;\n"
           U"y\u2003= \u217Dount + \u0441\u043E\u0440;\n");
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
        {6, 2, 0x2003, Class::Invisible, Reason::Blank},
        {6, 5, 0x217D, Class::Confusable, Reason::Confusable},
        {6, 13, 0x0441, Class::Confusable, Reason::ReadsAs},
    };
    // A seven-byte buffer makes refills fall inside words and bidi runs, so state has to survive
    // them for the positions to hold.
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
