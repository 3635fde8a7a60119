// The shortcuts of the checker against its general path: random texts made
// of the pieces that change verdicts (look-alikes, words changing script,
// emoji sequences, joiners, bidi controls, line ends, long words) give the
// same findings, with the same positions and line cuts, whether the code
// points come one by one through the general path, one by one through
// feed, in blocks of any size through feedBlock (with and without the
// processor's vector instructions), or with their ASCII stretches as bytes
// through feedAscii.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "text/utf8.hpp"

namespace tallix::check {
namespace {

struct Collect : FindingSink {
    std::vector<Finding> found;
    void finding(const Finding& f) override { found.push_back(f); }
};

enum class Path { General, Feed, Blocks, ScalarBlocks, Ascii, Utf8Blocks };

std::vector<Finding> run(const std::vector<CodePoint>& text, std::string_view encoding, ClassSet classes, bool contexts,
                         Path path, std::mt19937& rng) {
    Collect sink;
    Checker checker({classes, {}, contexts, path != Path::ScalarBlocks}, sink);
    checker.begin(encoding, 2);
    if (path == Path::Blocks || path == Path::ScalarBlocks) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = std::min<std::size_t>(text.size() - i, 1 + rng() % 300);
            checker.feedBlock(text.data() + i, n);
            i += n;
        }
    } else if (path == Path::Utf8Blocks) {
        // Blocks with their UTF-8 bytes, as the decoder hands them on.
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = std::min<std::size_t>(text.size() - i, 1 + rng() % 300);
            std::string bytes;
            for (std::size_t k = i; k < i + n; ++k) text::appendUtf8(bytes, text[k]);
            checker.feedUtf8Block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.data() + i,
                                  n);
            i += n;
        }
    } else if (path == Path::Ascii) {
        // Stretches of ASCII as bytes, the rest as blocks.
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t most = 1 + rng() % 400;
            std::size_t n = 0;
            std::string bytes;
            while (i + n < text.size() && text[i + n] < 0x80 && n < most) {
                bytes += static_cast<char>(text[i + n]);
                ++n;
            }
            if (n > 0) {
                checker.feedAscii(reinterpret_cast<const unsigned char*>(bytes.data()), n);
            } else {
                n = 1;
                checker.feedBlock(text.data() + i, n);
            }
            i += n;
        }
    } else {
        for (const CodePoint c : text) {
            if (path == Path::General) {
                checker.feedGeneral(c);
            } else {
                checker.feed(c);
            }
        }
    }
    checker.end();
    return sink.found;
}

// Pieces of text, picked at random.
std::vector<CodePoint> randomText(std::mt19937& rng) {
    static const std::vector<std::u32string> pieces = {
        U" ",
        U" ",
        U" ",
        U"a",
        U"\x01",
        U"\x7F",
        U"b",
        U"x",
        U"7",
        U"-",
        U".",
        U"\t",
        U"\n",
        U"\r",
        U"\r\n",
        U"word",
        U"paypal",
        U"\u00E9",
        U"\u00FF",
        U"\u0101",
        U"\u00F7",  // Latin, a sign
        U"\u0430",
        U"\u0435",
        U"\u043E",
        U"\u0436",
        U"\u0440\u0430\u0443",  // Cyrillic
        U"\u03B1",
        U"\u03BF",
        U"\u03A2",  // Greek, unassigned
        U"e\u0301",
        U"\u0951",
        U"\u1CD0",  // marks of one script or of several
        U"\u3072\u3089",
        U"\u30AB\u30BF",
        U"\u6F22\u5B57",
        U"\u30FC",
        U"\u3002",  // Japanese
        U"\uD55C\uAE00",
        U"\u0915\u094D\u0937",
        U"\u0645\u0631",  // Hangul, Devanagari, Arabic
        U"\u217D",
        U"\u2160",
        U"\u0441\u043E\u0440",
        U"\uFF50\uFF41\uFF59",
        U"iPhone\u7528\u306E",
        U"\u3000",
        U"\u202F",  // look-alikes that are not letters, words read as ASCII, Latin with Han, spaces
        U"\U0001F600",
        U"\U0001F44D\U0001F3FD",
        U"\u2764\uFE0F",
        U"1\uFE0F\u20E3",
        U"\U0001F3FF",
        U"\U0001F468\u200D\U0001F469",
        U"\u200D",
        U"\u200C",
        U"\uFE0F",
        U"\U000E0067",
        U"\U0001F3F4\U000E0067\U000E0062\U000E007F",
        U"\u202E",
        U"\u2066",
        U"\u2069",
        U"\u202C",
        U"\u202A",  // bidi
        U"\u200B",
        U"\u00A0",
        U"\uFEFF",
        U"\uE000",
        U"\uFDD0",
        U"\u0085",
        U"\U000E0100",
        U"\U0001F469\U0001F3FD\u200D\U0001F4BB",
        U"\U0001F44D\U0001F3FB\U0001F3FF",
        U"\U0001F600\u20E3\u200D\U0001F469",  // emoji: two skin tones, a keycap mark after a pictograph
        U"\u2028",
        U"\f",  // unprintable without a class of its own
        U"\u0023\uFE0F\u20E3\u200D\U0001F525",
        U"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklm",  // 65 letters
        U"lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore "
        U"et dolore magna aliqua ut enim ad minim veniam quis nostrud exercitation ullamco laboris nisi ut "
        U"aliquip ex ea commodo consequat duis aute irure dolor in reprehenderit in voluptate velit esse",
    };
    std::vector<CodePoint> text;
    const std::size_t count = rng() % 400;
    for (std::size_t k = 0; k < count; ++k) {
        const std::u32string& piece = pieces[rng() % pieces.size()];
        for (const char32_t ch : piece) text.push_back(static_cast<CodePoint>(ch));
    }
    return text;
}

// Text of words alone: letters of a few scripts (look-alikes among them),
// digits, spaces and punctuation, now and then a line end or a long word,
// so that long stretches change no verdict and the shortcuts that take
// several code points at once are held to the general path too.
std::vector<CodePoint> wordyText(std::mt19937& rng) {
    static const std::u32string letters[] = {
        U"abcdefghijklmnopqrstuvwxyz",  // ASCII
        U"0123456789",
        U"\u00E9\u00FF\u0101\u0131\u0138e\u0301",       // Latin above ASCII, some look-alikes
        U"\u0430\u0435\u043E\u0436\u0440\u0443\u0431",  // Cyrillic, look-alikes among them
        U"\u03B1\u03BF\u03B2\u03B3",                    // Greek
        U"\u0915\u094D\u0937\u0951",                    // Devanagari, a mark of several scripts
        U"\u6F22\u5B57\u3072\u30AB\u30FC",              // Han and kana
        U"\u0430\u0435\u043E\u0441\uFF41\u217D\u2170",  // look-alikes alone
    };
    static const std::u32string gaps[] = {U" ", U" ", U" ", U", ", U". ", U"-", U"\u00A0", U"\n", U"\t"};
    std::vector<CodePoint> text;
    const std::size_t count = rng() % 120;
    for (std::size_t k = 0; k < count; ++k) {
        // A word of one script, or now and then of two.
        const std::u32string& a = letters[rng() % std::size(letters)];
        const std::u32string& b = rng() % 6 == 0 ? letters[rng() % std::size(letters)] : a;
        const std::size_t length = rng() % 10 == 0 ? 40 + rng() % 40 : 1 + rng() % 9;
        for (std::size_t j = 0; j < length; ++j) {
            const std::u32string& from = rng() % 4 == 0 ? b : a;
            text.push_back(static_cast<CodePoint>(from[rng() % from.size()]));
        }
        const std::u32string& gap = rng() % 8 == 0 ? gaps[rng() % std::size(gaps)] : gaps[0];
        for (const char32_t ch : gap) text.push_back(static_cast<CodePoint>(ch));
    }
    return text;
}

void expectSame(const std::vector<Finding>& want, const std::vector<Finding>& got, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Finding& w = want[i];
        const Finding& g = got[i];
        EXPECT_EQ(g.cp, w.cp) << what << " #" << i;
        EXPECT_EQ(g.cls, w.cls) << what << " #" << i;
        EXPECT_EQ(g.reason, w.reason) << what << " #" << i;
        EXPECT_EQ(g.skeleton, w.skeleton) << what << " #" << i;
        EXPECT_EQ(g.pos.line, w.pos.line) << what << " #" << i;
        EXPECT_EQ(g.pos.column, w.pos.column) << what << " #" << i;
        EXPECT_EQ(g.pos.byte, w.pos.byte) << what << " #" << i;
        EXPECT_EQ(g.pos.index, w.pos.index) << what << " #" << i;
        EXPECT_EQ(g.context, w.context) << what << " #" << i;
        EXPECT_EQ(g.caretPad, w.caretPad) << what << " #" << i;
    }
}

TEST(Paths, ShortcutsAgreeWithTheGeneralPath) {
    std::mt19937 rng(20261217);
    const ClassSet classSets[] = {kDefaultClasses,
                                  kAllClasses,
                                  bit(Class::Confusable),
                                  bit(Class::Confusable) | bit(Class::Bidi) | bit(Class::Invisible),
                                  kDefaultClasses | bit(Class::Spaces),
                                  bit(Class::Bidi) | bit(Class::Invisible)};
    const std::string_view encodings[] = {"UTF-8", "UTF-16LE", "UTF-32BE"};
    for (int round = 0; round < 600; ++round) {
        const std::vector<CodePoint> text = round % 2 == 0 ? randomText(rng) : wordyText(rng);
        for (const ClassSet classes : classSets) {
            for (const bool contexts : {false, true}) {
                const std::string_view encoding = encodings[static_cast<std::size_t>(round) % std::size(encodings)];
                const std::string what = "round " + std::to_string(round) + " classes " + std::to_string(classes) +
                                         (contexts ? " with contexts" : "");
                const std::vector<Finding> want = run(text, encoding, classes, contexts, Path::General, rng);
                expectSame(want, run(text, encoding, classes, contexts, Path::Feed, rng), what + " feed");
                expectSame(want, run(text, encoding, classes, contexts, Path::Blocks, rng), what + " blocks");
                expectSame(want, run(text, encoding, classes, contexts, Path::ScalarBlocks, rng),
                           what + " scalar blocks");
                expectSame(want, run(text, encoding, classes, contexts, Path::Ascii, rng), what + " ascii");
                if (encoding == "UTF-8") {
                    expectSame(want, run(text, encoding, classes, contexts, Path::Utf8Blocks, rng), what + " utf-8");
                }
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

}  // namespace
}  // namespace tallix::check
