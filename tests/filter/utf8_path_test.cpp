// The filter's UTF-8 path (bytes copied while they need no work, only the
// characters around them decoded) held to the plain reference normalizer:
// seeded random texts of ASCII, characters on both sides of every form's
// first character that needs a look, marks in and out of order, composing
// jamo and four-byte characters, handed over in runs cut anywhere between
// characters, each run as bytes, as code points or as ASCII.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "filter/encoder.hpp"
#include "filter/filter.hpp"
#include "filter/normalizer.hpp"
#include "reference/normalize.hpp"
#include "support/levels.hpp"

namespace tallix::filter {
namespace {

using Text = std::vector<std::uint32_t>;

std::string utf8Of(const Text& t) {
    std::string out;
    for (const std::uint32_t c : t) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Characters worth mixing: each row a first code point and how many follow.
struct Span {
    std::uint32_t first;
    std::uint32_t count;
};
constexpr Span kSpans[] = {
    {0x20, 0x5F},     // ASCII
    {0x0A, 1},        // line feed
    {0x80, 0x40},     // C1 controls, no-break space, Latin-1 signs
    {0xC0, 0x40},     // Latin-1 letters, many composed
    {0x100, 0x180},   // Latin Extended, up to the combining marks
    {0x2B0, 0x50},    // modifier letters, then the first marks
    {0x300, 0x70},    // combining diacritical marks, of several classes
    {0x340, 0x8},     // marks that are "no" in NFC
    {0x370, 0x90},    // Greek, tonos forms among them
    {0x400, 0x100},   // Cyrillic
    {0x5B0, 0x20},    // Hebrew points
    {0x900, 0x80},    // Devanagari, nukta forms
    {0x1100, 0x20},   // leading jamo
    {0x1161, 0x15},   // vowel jamo
    {0x11A8, 0x1B},   // trailing jamo
    {0x1E00, 0x100},  // Latin Extended Additional
    {0x2000, 0x70},   // spaces and punctuation, compatibility forms
    {0x2126, 0x6},    // Ohm, Kelvin, Angstrom: singletons
    {0x3040, 0x60},   // Hiragana, voiced marks
    {0x4E00, 0x40},   // CJK
    {0xAC00, 0x40},   // Hangul syllables
    {0xF900, 0x20},   // CJK compatibility ideographs
    {0xFB00, 0x10},   // ligatures
    {0xFF00, 0x60},   // full-width forms
    {0x1D15E, 0x8},   // musical symbols that decompose
    {0x1F600, 0x10},  // emoji
    {0x2F800, 0x10},  // CJK compatibility supplement
};

Text randomText(std::mt19937& rng, std::size_t count) {
    Text t;
    while (t.size() < count) {
        const Span& s = kSpans[rng() % std::size(kSpans)];
        // A run of one kind: long ASCII stretches now and then.
        const std::size_t run = s.first == 0x20 && rng() % 4 == 0 ? 64 + rng() % 200 : 1 + rng() % 6;
        for (std::size_t k = 0; k < run; ++k) t.push_back(s.first + static_cast<std::uint32_t>(rng() % s.count));
    }
    return t;
}

// The text through a filter to UTF-8, cut into runs of whole characters at
// random, each run handed over one of the three ways (or, with `plain`, as
// code points).
std::string filtered(const Text& t, const FilterConfig& config, std::mt19937& rng, bool plain = false) {
    StringSink sink;
    Filter filter(config, sink);
    filter.begin(scan::Encoding::Utf8, false);
    std::vector<CodePoint> cps;
    for (std::size_t i = 0; i < t.size();) {
        // Now and then a run long enough for the vector kernels' windows.
        const std::size_t most = rng() % 4 == 0 ? 300 : 80;
        const std::size_t n = std::min<std::size_t>(t.size() - i, 1 + rng() % most);
        const Text run(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(i + n));
        const std::string bytes = utf8Of(run);
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        cps.assign(run.begin(), run.end());
        const unsigned way = plain ? 1 : rng() % 3;
        if (way == 0 && bytes.size() == n) {
            filter.ascii(b, n);
        } else if (way == 1) {
            filter.codePoints(cps.data(), n);
        } else {
            filter.utf8(b, bytes.size(), cps.data(), n);
        }
        i += n;
    }
    filter.end();
    return sink.text;
}

constexpr struct {
    measure::Form form;
    reference::Form reference;
} kForms[] = {
    {measure::Form::NFC, reference::Form::Nfc},
    {measure::Form::NFD, reference::Form::Nfd},
    {measure::Form::NFKC, reference::Form::Nfkc},
    {measure::Form::NFKD, reference::Form::Nfkd},
};

// At each instruction-set level, for the kernels of the plain run.
class Utf8PathLevels : public testing::EachLevel {};

TEST_P(Utf8PathLevels, MatchesReferenceOnRandomTexts) {
    std::mt19937 rng(2026);
    for (int round = 0; round < 1500; ++round) {
        const Text t = randomText(rng, 1 + rng() % 400);
        for (const auto& f : kForms) {
            const std::string want = utf8Of(reference::normalize(t, f.reference));
            const std::string got = filtered(t, FilterConfig{f.form, 0, {}, scan::Encoding::Utf8}, rng);
            ASSERT_EQ(got, want) << "round " << round << ", form " << static_cast<int>(f.form);
        }
    }
}

TALLIX_EACH_LEVEL(Utf8PathLevels);

// The strip passes on the bytes of what it keeps whole: the same text as
// when it takes code points, stripping alone and before each form, with the
// default classes and with bidi and invisible alone (the texts hold
// zero-width characters, joiners, bidi controls, emoji and look-alikes).
TEST(Utf8Path, StripTakesBytesAsItTakesCodePoints) {
    std::mt19937 rng(19);
    const check::ClassSet classes[] = {check::kDefaultClasses,
                                       check::bit(check::Class::Bidi) | check::bit(check::Class::Invisible)};
    for (int round = 0; round < 400; ++round) {
        const Text t = randomText(rng, 1 + rng() % 400);
        for (const check::ClassSet strip : classes) {
            for (const std::optional<measure::Form> form :
                 {std::optional<measure::Form>{}, std::optional{measure::Form::NFC},
                  std::optional{measure::Form::NFKD}}) {
                const FilterConfig config{form, strip, {}, scan::Encoding::Utf8};
                const std::string want = filtered(t, config, rng, true);
                const std::string got = filtered(t, config, rng);
                ASSERT_EQ(got, want) << "round " << round << ", classes " << strip << ", form "
                                     << (form ? static_cast<int>(*form) : -1);
            }
        }
    }
}

// Every run handed over as bytes, in one piece and cut before and after
// each character in turn.
TEST(Utf8Path, EveryCut) {
    const Text texts[] = {
        {'a', 0x301, 0x316, 'b', 0x1100, 0x1161, 0x11A8, 'c'},
        {0xC5, 0x30A, 0x212B, 0x41, 0x30A, 0x327, 0x1D15E, 0x1D165, 0x3099},
        {0x300, 0x301, 'x', 0xFB01, 0xA0, 0x3046, 0x3099, 0x1F600, 0x65, 0x301},
    };
    for (const Text& t : texts) {
        for (const auto& f : kForms) {
            const std::string want = utf8Of(reference::normalize(t, f.reference));
            for (std::size_t cut = 0; cut <= t.size(); ++cut) {
                StringSink sink;
                Filter filter(FilterConfig{f.form, 0, {}, scan::Encoding::Utf8}, sink);
                filter.begin(scan::Encoding::Utf8, false);
                const Text a(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(cut));
                const Text b(t.begin() + static_cast<std::ptrdiff_t>(cut), t.end());
                for (const Text& part : {a, b}) {
                    const std::string bytes = utf8Of(part);
                    const std::vector<CodePoint> cps(part.begin(), part.end());
                    filter.utf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), cps.data(),
                                cps.size());
                }
                filter.end();
                EXPECT_EQ(sink.text, want) << "cut " << cut << ", form " << static_cast<int>(f.form);
            }
        }
    }
}

// Blocks as large as the decoder's, whose output outgrows what one call
// gathers (Hangul decomposed between letters, a run of marks past the
// segment limit): the
// same bytes as when the code points are taken.
TEST(Utf8Path, LargeBlocks) {
    Text marks{'a'};
    for (std::size_t i = 0; i < Normalizer::kSegmentLimit + 100; ++i) marks.push_back(i % 2 ? 0x316 : 0x301);
    marks.push_back('b');
    Text hangul;
    for (std::uint32_t i = 0; i < 6000; ++i) {
        if (i % 8 == 0) hangul.insert(hangul.end(), {'a', 'b', 'c', 'd'});
        hangul.push_back(0xAC00 + i * 7 % 11172);
    }
    for (const Text& t : {marks, hangul}) {
        for (const auto& f : kForms) {
            const FilterConfig config{f.form, 0, {}, scan::Encoding::Utf8};
            StringSink want, got;
            Filter byCodePoints(config, want), byBytes(config, got);
            byCodePoints.begin(scan::Encoding::Utf8, false);
            byBytes.begin(scan::Encoding::Utf8, false);
            const std::vector<CodePoint> cps(t.begin(), t.end());
            byCodePoints.codePoints(cps.data(), cps.size());
            const std::string bytes = utf8Of(t);
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
            for (std::size_t i = 0; i < bytes.size();) {
                std::size_t end = std::min(bytes.size(), i + 4096);
                while (end < bytes.size() && (b[end] & 0xC0) == 0x80) --end;
                byBytes.utf8(b + i, end - i, nullptr, 0);
                i = end;
            }
            byCodePoints.end();
            byBytes.end();
            EXPECT_EQ(got.text, want.text) << "form " << static_cast<int>(f.form);
        }
    }
}

// In an output encoding other than UTF-8 the code points are taken.
TEST(Utf8Path, OtherOutputEncodings) {
    const Text t{'e', 0x301, 0x4E00, 0x1F600};
    const std::string bytes = utf8Of(t);
    const std::vector<CodePoint> cps(t.begin(), t.end());
    StringSink sink;
    Filter filter(FilterConfig{measure::Form::NFC, 0, {}, scan::Encoding::Utf16Le}, sink);
    filter.begin(scan::Encoding::Utf8, false);
    filter.utf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), cps.data(), cps.size());
    filter.end();
    EXPECT_EQ(sink.text, std::string("\xE9\0\0\x4E\x3D\xD8\x00\xDE", 8));
}

}  // namespace
}  // namespace tallix::filter
