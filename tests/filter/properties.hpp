// The properties the filters must hold for any text, shared by the fuzz
// target and the seeded test: each form through the filter, however the
// text is cut into runs, is the whole text normalized at once; normalizing
// again changes nothing; NFC of NFD is NFC (and NFKC of NFKD is NFKC);
// stripping leaves exactly the characters the check did not report, and the
// check of what is left reports none of the stripped classes (but
// confusable: see failedProperty); the UTF-8 paths of the forms and of the
// strip write the same text.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "filter/encoder.hpp"
#include "filter/filter.hpp"
#include "measure/normalize.hpp"
#include "scan/encoding.hpp"

namespace tallix::filter::testing {

using Text = std::vector<CodePoint>;

// Code points from bytes, three at a time; surrogates stand for combining
// marks and Hangul jamo, which make normalization work.
inline Text textFrom(const std::uint8_t* data, std::size_t size) {
    Text out;
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        CodePoint c = static_cast<CodePoint>((data[i] << 16 | data[i + 1] << 8 | data[i + 2]) % 0x110000);
        if (c >= 0xD800 && c <= 0xDFFF) c = (c & 1) != 0 ? 0x300 + (c & 0x6F) : 0x1100 + (c & 0xFF);
        if ((data[i] & 0xC0) == 0x40) c &= 0x7F;  // plenty of ASCII, line feeds among it
        if ((data[i] & 0xC0) == 0x80) c = 0x300 + (c & 0xFF);
        out.push_back(c);
    }
    return out;
}

// `in` through a filter of `config`, handed over in runs of `step` code
// points (ASCII runs as bytes), as UTF-32 code points; with the counts of
// what was stripped.
inline Text filtered(const Text& in, const FilterConfig& config, std::size_t step,
                     std::array<std::uint64_t, check::kClassCount>* stripped = nullptr) {
    StringSink sink;
    FilterConfig c = config;
    c.output = scan::Encoding::Utf32Le;
    Filter filter(c, sink);
    filter.begin(scan::Encoding::Utf8, false);
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < in.size(); i += step) {
        const std::size_t n = std::min(step, in.size() - i);
        bool ascii = true;
        for (std::size_t k = 0; k < n; ++k) ascii = ascii && in[i + k] < 0x80;
        if (ascii) {
            bytes.assign(in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(i + n));
            filter.ascii(bytes.data(), n);
        } else {
            filter.codePoints(in.data() + i, n);
        }
    }
    filter.end();
    if (stripped != nullptr) *stripped = filter.stripped();
    Text out(sink.text.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(sink.text.data() + 4 * i);
        out[i] = static_cast<CodePoint>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
    }
    return out;
}

inline Text normalized(const Text& in, measure::Form f, std::size_t step = 4096) {
    return filtered(in, FilterConfig{f, 0, {}, {}}, step);
}

// UTF-8 of code points.
inline std::string utf8Of(const Text& in) {
    std::string out;
    for (const CodePoint c : in) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
        } else if (u < 0x10000) {
            out += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (u & 0x3F))};
        } else {
            out += {static_cast<char>(0xF0 | (u >> 18)), static_cast<char>(0x80 | ((u >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((u >> 6) & 0x3F)), static_cast<char>(0x80 | (u & 0x3F))};
        }
    }
    return out;
}

// `in` through a filter of `config` writing UTF-8, handed over in runs of
// `step` code points, each as its UTF-8 bytes beside its code points.
inline std::string filteredUtf8(const Text& in, const FilterConfig& config, std::size_t step) {
    StringSink sink;
    FilterConfig c = config;
    c.output = scan::Encoding::Utf8;
    Filter filter(c, sink);
    filter.begin(scan::Encoding::Utf8, false);
    for (std::size_t i = 0; i < in.size(); i += step) {
        const std::size_t n = std::min(step, in.size() - i);
        const std::string bytes =
            utf8Of(Text(in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(i + n)));
        filter.utf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), in.data() + i, n);
    }
    filter.end();
    return sink.text;
}

// The findings of the check of `in` in `classes`.
inline std::vector<check::Finding> findings(const Text& in, check::ClassSet classes) {
    struct Sink final : check::FindingSink {
        void finding(const check::Finding& f) override { found.push_back(f); }
        std::vector<check::Finding> found;
    } sink;
    check::Checker checker(check::CheckConfig{classes, {}, false}, sink);
    checker.begin(1, 0);
    checker.feedBlock(in.data(), in.size());
    checker.end();
    return sink.found;
}

// A failed property, or "" when all hold.
inline std::string failedProperty(const Text& x, check::ClassSet strip, std::size_t step) {
    constexpr measure::Form kForms[] = {measure::Form::NFC, measure::Form::NFD, measure::Form::NFKC,
                                        measure::Form::NFKD};
    for (const measure::Form f : kForms) {
        const Text once = normalized(x, f, step);
        if (once != measure::normalize(x, f)) return "the filter differs from the whole text normalized";
        if (normalized(once, f, step) != once) return "normalizing twice changes the text";
        if (filteredUtf8(x, FilterConfig{f, 0, {}, {}}, step) != utf8Of(once))
            return "the filter's UTF-8 path differs from its code points";
    }
    if (normalized(normalized(x, measure::Form::NFD), measure::Form::NFC, step) != normalized(x, measure::Form::NFC))
        return "nfc(nfd(x)) differs from nfc(x)";
    if (normalized(normalized(x, measure::Form::NFKD), measure::Form::NFKC, step) != normalized(x, measure::Form::NFKC))
        return "nfkc(nfkd(x)) differs from nfkc(x)";
    if (strip == 0) return "";
    std::array<std::uint64_t, check::kClassCount> counts{};
    const Text kept = filtered(x, FilterConfig{{}, strip, {}, {}}, step, &counts);
    Text expected;
    const std::vector<check::Finding> found = findings(x, strip);
    std::vector<bool> cut(x.size());
    for (const check::Finding& f : found) cut[static_cast<std::size_t>(f.pos.index)] = true;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!cut[i]) expected.push_back(x[i]);
    }
    if (kept != expected) return "stripping kept other characters than those the check did not report";
    if (filteredUtf8(x, FilterConfig{{}, strip, {}, {}}, step) != utf8Of(kept))
        return "the strip's UTF-8 path differs from its code points";
    std::uint64_t total = 0;
    for (const std::uint64_t n : counts) total += n;
    if (total != found.size()) return "the counts of stripped characters differ from the findings";
    // What is left holds nothing the check reports in those classes; with
    // confusable, taking a character out may join two words of different
    // scripts into one the check then reports, so not for it.
    if ((strip & check::bit(check::Class::Confusable)) == 0 && !findings(kept, strip).empty())
        return "the check of the stripped text reports a stripped class";
    return "";
}

}  // namespace tallix::filter::testing
