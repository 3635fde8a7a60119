/*
 * Turns code points, ASCII bytes or UTF-8 bytes into the output encoding, gathered in one block
 * that goes to the sink when it is full or the next step might not fit. Encoding steps reserve
 * their worst case through room, write through a raw pointer, then set used_ from where it
 * stopped, so the put functions check no bounds. UTF-8 input is copied when the output is UTF-8;
 * otherwise Stage::utf8 decodes it and comes back through codePoints. A last partial block waits
 * for finish.
 */
#include "filter/encoder.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tallix::filter {
namespace {

// One code unit of `bytes` bytes, little or big end first.
inline char* putUnit(char* out, std::uint32_t v, unsigned bytes, bool big) {
    for (unsigned i = 0; i < bytes; ++i) {
        // For 0x20AC in two bytes, big end first shifts by 8 then 0 and gives 20 AC; little end
        // first gives AC 20.
        const unsigned shift = 8 * (big ? bytes - 1 - i : i);
        *out++ = static_cast<char>((v >> shift) & 0xFF);
    }
    return out;
}

// The UTF-8 of c in the low bytes of a word, first byte lowest, computed
// for every length and chosen without a branch (text of mixed scripts
// changes length too often to foresee); 4 bytes written, its length
// answered.
inline unsigned utf8Word(CodePoint c, std::uint32_t& word) {
    const auto u = static_cast<std::uint32_t>(c);
    const std::uint32_t t0 = 0x80 | (u & 0x3F);
    const std::uint32_t t1 = 0x80 | ((u >> 6) & 0x3F);
    const std::uint32_t t2 = 0x80 | ((u >> 12) & 0x3F);
    const std::uint32_t two = (0xC0 | (u >> 6)) | t0 << 8;
    const std::uint32_t three = (0xE0 | (u >> 12)) | t1 << 8 | t0 << 16;
    const std::uint32_t four = (0xF0 | (u >> 18)) | t2 << 8 | t1 << 16 | t0 << 24;
    const std::uint32_t over1 = u >= 0x80;
    const std::uint32_t over2 = u >= 0x800;
    const std::uint32_t over3 = u >= 0x10000;
    // Masks, all ones for the length that holds: a choice by arithmetic,
    // which the compiler keeps free of branches.
    const std::uint32_t is1 = over1 - 1;
    // Unsigned wrap-around makes the masks: 0 - 1 and -1 are all ones. For U+00E9 only over1 is 1,
    // so is2 alone is set, the word is 0xA9C3 (bytes C3 A9) and the length is 2. The candidates
    // for other lengths may hold meaningless bits, which their zero masks drop.
    const std::uint32_t is2 = (over2 - 1) & -over1;
    const std::uint32_t is3 = (over3 - 1) & -over2;
    const std::uint32_t is4 = -over3;
    word = (u & is1) | (two & is2) | (three & is3) | (four & is4);
    return 1 + over1 + over2 + over3;
}

// UTF-8 of n code points at out, which has room for 4 bytes each: eight
// at a time while all eight are ASCII.
char* putUtf8Run(char* out, const CodePoint* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        if (n - i >= 8) {
            std::uint32_t any = 0;
            for (std::size_t k = 0; k < 8; ++k) any |= static_cast<std::uint32_t>(p[i + k]);
            // The OR of eight values stays below 0x80 only when each of them does.
            if (any < 0x80) {
                std::uint64_t bytes = 0;
                for (std::size_t k = 0; k < 8; ++k)
                    bytes |= std::uint64_t{static_cast<std::uint32_t>(p[i + k])} << (8 * k);
                std::memcpy(out, &bytes, 8);
                out += 8;
                i += 8;
                continue;
            }
            // The whole group is coded before the next ASCII test, so mixed text pays for that
            // test once in eight characters.
            for (std::size_t k = 0; k < 8; ++k) {
                std::uint32_t word;
                const unsigned length = utf8Word(p[i + k], word);
                // Four bytes are stored whatever the length; the next character overwrites the
                // surplus. This stays within the room of 4 bytes per code point, as out has moved
                // at most 4 for each one before.
                std::memcpy(out, &word, 4);
                out += length;
            }
            i += 8;
            continue;
        }
        std::uint32_t word;
        const unsigned length = utf8Word(p[i++], word);
        std::memcpy(out, &word, 4);
        out += length;
    }
    return out;
}

inline char* putUtf16(char* out, CodePoint c, bool big) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x10000) return putUnit(out, u, 2, big);
    // For U+1F600 v is 0xF600: the upper ten bits give D83D, the lower ten DE00.
    const std::uint32_t v = u - 0x10000;
    out = putUnit(out, 0xD800 | (v >> 10), 2, big);
    return putUnit(out, 0xDC00 | (v & 0x3FF), 2, big);
}

// Code points per step, each at most four bytes in every encoding.
constexpr std::size_t kStep = 1024;

}  // namespace

// The lead byte alone decides how many bytes are read, with no check against n or of the
// continuation bytes, so the input must be well-formed and end on a whole character. Decoded
// characters go on in runs of at most kStep, which bounds the stack buffer.
void Stage::utf8(const unsigned char* p, std::size_t n) {
    CodePoint cps[kStep];
    std::size_t m = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        CodePoint c;
        if (b < 0x80) {
            c = b;
            i += 1;
        } else if (b < 0xE0) {
            c = static_cast<CodePoint>(((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu));
            i += 2;
        } else if (b < 0xF0) {
            c = static_cast<CodePoint>(((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu));
            i += 3;
        } else {
            c = static_cast<CodePoint>(((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                                       (p[i + 3] & 0x3Fu));
            i += 4;
        }
        cps[m++] = c;
        if (m == kStep) {
            codePoints(cps, m);
            m = 0;
        }
    }
    if (m > 0) codePoints(cps, m);
}

Encoder::Encoder(ByteSink& sink, scan::Encoding encoding)
    : sink_(sink), encoding_(encoding), buf_(std::make_unique<char[]>(kBlock)) {}

void Encoder::codePoints(const CodePoint* p, std::size_t n) {
    while (n > 0) {
        const std::size_t m = std::min(n, kStep);
        // Must come before out is taken, since it may empty the block and reset used_. At most
        // 4096 bytes are asked for, far below kBlock, so they fit once the block is emptied.
        room(4 * m);
        char* out = buf_.get() + used_;
        switch (encoding_) {
        case scan::Encoding::Utf8: out = putUtf8Run(out, p, m); break;
        case scan::Encoding::Utf16Le:
        case scan::Encoding::Utf16Be: {
            const bool big = encoding_ == scan::Encoding::Utf16Be;
            for (std::size_t i = 0; i < m; ++i) out = putUtf16(out, p[i], big);
            break;
        }
        case scan::Encoding::Utf32Le:
        case scan::Encoding::Utf32Be: {
            const bool big = encoding_ == scan::Encoding::Utf32Be;
            for (std::size_t i = 0; i < m; ++i) out = putUnit(out, static_cast<std::uint32_t>(p[i]), 4, big);
            break;
        }
        }
        used_ = static_cast<std::size_t>(out - buf_.get());
        p += m;
        n -= m;
    }
}

void Encoder::copy(const unsigned char* p, std::size_t n) {
    while (n > 0) {
        // Flushing only a full block leaves m at least 1, so the loop advances. A block filled by
        // the last piece stays until more arrives or finish is called.
        if (used_ == kBlock) finish();
        const std::size_t m = std::min(n, kBlock - used_);
        std::memcpy(buf_.get() + used_, p, m);
        used_ += m;
        p += m;
        n -= m;
    }
}

void Encoder::utf8(const unsigned char* p, std::size_t n) {
    if (encoding_ == scan::Encoding::Utf8) return copy(p, n);
    Stage::utf8(p, n);
}

void Encoder::ascii(const unsigned char* p, std::size_t n) {
    if (encoding_ == scan::Encoding::Utf8) return copy(p, n);
    const unsigned width = scan::unitWidth(encoding_);
    const bool big = encoding_ == scan::Encoding::Utf16Be || encoding_ == scan::Encoding::Utf32Be;
    while (n > 0) {
        const std::size_t m = std::min(n, kStep);
        // An ASCII character is one unit in these encodings, so width bytes each is the exact
        // need, not a worst case.
        room(width * m);
        char* out = buf_.get() + used_;
        for (std::size_t i = 0; i < m; ++i) out = putUnit(out, p[i], width, big);
        used_ = static_cast<std::size_t>(out - buf_.get());
        p += m;
        n -= m;
    }
}

void Encoder::finish() {
    if (used_ == 0) return;
    // The view points into buf_, which later text overwrites, so a sink that needs the bytes
    // longer must copy them.
    sink_.write(std::string_view(buf_.get(), used_));
    used_ = 0;
}

}  // namespace tallix::filter
