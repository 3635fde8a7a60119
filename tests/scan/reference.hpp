// A deliberately simple reference for the input decoders: whole inputs in
// memory, UTF-8 decoded by bit patterns and value ranges rather than by the
// byte-range table the real decoder uses. Tests and fuzz targets compare the
// streaming decoders against it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_point.hpp"
#include "base/error.hpp"

namespace tallix::scan::reference {

// The outcome of one decode. An error does not clear codePoints: what was decoded before it stays,
// so both can be filled. The label is a view, so the string behind it must outlive the result.
struct Decoded {
    std::string_view label;             // the encoding used
    std::vector<CodePoint> codePoints;  // those passed on before any error
    std::string error;                  // the message, "" for none
    std::int64_t errorAt = -1;          // the offset in the message
};

// Records the failure but stops nothing; each caller returns right after it, so the first error is
// the one kept. A name "in" with offset 3 gives "in: invalid UTF-8 at byte 3".
inline void fail(Decoded& d, std::string_view name, std::string_view what, std::int64_t offset) {
    d.error = std::string(name) + ": " + std::string(what) + " at byte " + std::to_string(offset);
    d.errorAt = offset;
}

// Each error is reported at the lead byte of its sequence, even when a later byte is at fault.
inline void utf8(Decoded& d, std::string_view name, std::string_view s, std::int64_t start) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Stays 0 for bytes that cannot lead a sequence, 0x80 to 0xBF and 0xF8 up, which makes ok
        // false below.
        int len = 0;
        std::uint32_t cp = 0;
        if (b < 0x80)
            len = 1, cp = b;
        else if ((b >> 5) == 0x6)
            len = 2, cp = b & 0x1F;
        else if ((b >> 4) == 0xE)
            len = 3, cp = b & 0x0F;
        else if ((b >> 3) == 0x1E)
            len = 4, cp = b & 0x07;
        bool ok = len > 0;
        for (int k = 1; ok && k < len; ++k) {
            // A sequence cut short by the end counts as plain invalid UTF-8, unlike the UTF-16 and
            // UTF-32 decoders, which say truncated.
            if (i + k >= s.size()) {
                ok = false;
                break;
            }
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // For C3 A9: 0x03 shifted by 6 is 0xC0, and 0x29 added gives U+00E9.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest value that needs each length, indexed by len. C0 AF decodes to 0x2F, below
        // 0x80, and so is refused as overlong.
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            fail(d, name, "invalid UTF-8", start + static_cast<std::int64_t>(i));
            return;
        }
        d.codePoints.push_back(static_cast<CodePoint>(cp));
        i += static_cast<std::size_t>(len);
    }
}

// Reads the most significant byte first in either order: little-endian 3D D8 takes D8, then 3D,
// giving 0xD83D. The caller must ensure that `size` bytes remain at i.
inline std::uint32_t unit(std::string_view s, std::size_t i, int size, bool big) {
    std::uint32_t v = 0;
    for (int k = 0; k < size; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(big ? k : size - 1 - k)]);
        v = (v << 8) | b;
    }
    return v;
}

// The checks on `rest` come before the reads they guard.
inline void utf16(Decoded& d, std::string_view name, std::string_view s, std::int64_t start, bool big) {
    for (std::size_t i = 0; i < s.size();) {
        const auto off = start + static_cast<std::int64_t>(i);
        const std::size_t rest = s.size() - i;
        if (rest == 1) {
            fail(d, name, "truncated UTF-16", off);
            return;
        }
        const std::uint32_t u = unit(s, i, 2, big);
        if (u >= 0xDC00 && u <= 0xDFFF) {
            fail(d, name, "invalid UTF-16", off);
            return;
        }
        if (u < 0xD800 || u > 0xDFFF) {
            d.codePoints.push_back(static_cast<CodePoint>(u));
            i += 2;
            continue;
        }
        // A high surrogate as the last whole unit is reported at its own offset.
        if (rest == 2) {
            fail(d, name, "truncated UTF-16 surrogate", off);
            return;
        }
        // Here the blame falls on the odd last byte, two past the surrogate, not on the surrogate.
        if (rest == 3) {
            fail(d, name, "truncated UTF-16", off + 2);
            return;
        }
        const std::uint32_t v = unit(s, i + 2, 2, big);
        if (v < 0xDC00 || v > 0xDFFF) {
            fail(d, name, "invalid UTF-16", off);
            return;
        }
        // D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
        d.codePoints.push_back(static_cast<CodePoint>(0x10000 + (u - 0xD800) * 0x400 + (v - 0xDC00)));
        i += 4;
    }
}

inline void utf32(Decoded& d, std::string_view name, std::string_view s, std::int64_t start, bool big) {
    for (std::size_t i = 0; i < s.size(); i += 4) {
        const auto off = start + static_cast<std::int64_t>(i);
        // One to three bytes are left over.
        if (s.size() - i < 4) {
            fail(d, name, "truncated UTF-32", off);
            return;
        }
        const std::uint32_t v = unit(s, i, 4, big);
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
            fail(d, name, "invalid UTF-32", off);
            return;
        }
        d.codePoints.push_back(static_cast<CodePoint>(v));
    }
}

// Decodes `s` (which starts at input offset `start`) with the decoder of
// `label`, one of the five canonical labels.
inline Decoded decode(std::string_view label, std::string_view name, std::string_view s, std::int64_t start) {
    // errorAt is not listed and so keeps its default of -1.
    Decoded d{label, {}, {}};
    if (label == "UTF-8")
        utf8(d, name, s, start);
    else if (label == "UTF-16LE")
        utf16(d, name, s, start, false);
    else if (label == "UTF-16BE")
        utf16(d, name, s, start, true);
    else if (label == "UTF-32LE")
        utf32(d, name, s, start, false);
    else
        utf32(d, name, s, start, true);
    return d;
}

// A whole input: the mark decides, else the requested canonical label, else
// UTF-8.
inline Decoded read(std::string_view name, std::string_view s, std::string_view requested) {
    struct Mark {
        std::string_view bytes, label;
    };
    // UTF-32LE must precede UTF-16LE, whose mark is a prefix of its own. The explicit length 4
    // keeps the zero bytes; without it the first mark would be empty and match every input.
    static constexpr Mark kMarks[] = {
        {{"\0\0\xFE\xFF", 4}, "UTF-32BE"}, {{"\xFF\xFE\0\0", 4}, "UTF-32LE"}, {"\xEF\xBB\xBF", "UTF-8"},
        {"\xFE\xFF", "UTF-16BE"},          {"\xFF\xFE", "UTF-16LE"},
    };
    for (const Mark& m : kMarks) {
        if (s.starts_with(m.bytes)) {
            // Decoding starts after the mark, but offsets still count from the start of the input:
            // EF BB BF FF fails at byte 3.
            const auto n = m.bytes.size();
            return decode(m.label, name, s.substr(n), static_cast<std::int64_t>(n));
        }
    }
    return decode(requested.empty() ? "UTF-8" : requested, name, s, 0);
}

}  // namespace tallix::scan::reference
