// Legacy encodings: any name the C library's iconv(3) knows, decoded as
// strictly as the UTF encodings. A single-byte encoding is decoded through
// a table of its 256 bytes, built once through iconv; any other streams
// through iconv in buffers, so memory stays the same at any size. An
// invalid or cut-off sequence stops decoding at its byte offset in the
// input, with its bytes, as the UTF decoders do.
#pragma once

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_point.hpp"
#include "base/error.hpp"
#include "scan/decode.hpp"
#include "scan/encoding.hpp"
#include "scan/legacy_lengths.hpp"
#include "scan/source.hpp"

namespace tallix::scan {

// A table entry for a byte iconv refuses.
inline constexpr std::uint32_t kRefusedByte = 0xFFFFFFFF;

struct LegacyCodec {
    std::string label;      // the name as given, upper-cased: "LATIN1", "SHIFT_JIS"
    std::string iconvName;  // the name handed to iconv, as given
    bool singleByte = false;
    bool asciiSame = false;                  // bytes 00-7F are U+0000-U+007F
    bool lineFeeds = false;                  // 0x0A is always U+000A, never inside a sequence
    std::array<std::uint32_t, 256> table{};  // single-byte: code point, or kRefusedByte
    std::unique_ptr<LegacyLengths> lengths;  // multibyte: the bytes of each code point
};

// The legacy encoding iconv knows as `name` (registered on first use); an
// error when iconv does not know it, or the name carries iconv's suffixes
// ("//IGNORE") or other characters no encoding name has.
Result<Encoding> openLegacy(std::string_view name);

// The legacy encoding labelled `label` in a partial document: an
// upper-case name iconv knows; nullopt for any other.
std::optional<Encoding> legacyByLabel(std::string_view label);

// The codec of a legacy encoding.
const LegacyCodec& legacyCodec(Encoding e);

// The names iconv accepts, as its configuration lists them (the
// gconv-modules files beside the C library, and the names built into it),
// each kept only if iconv opens it; sorted, without the UTF names this
// program decodes itself.
std::vector<std::string> legacyNames();

// An iconv conversion descriptor from a legacy encoding to UTF-32 in this
// machine's byte order, closed with it.
class Iconv {
public:
    explicit Iconv(const std::string& from);
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    ~Iconv();
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// The bytes worth naming of an invalid sequence at p[0..n): the shortest
// front that iconv refuses on its own, else at most kMaxShownBytes.
std::size_t refusedLength(const LegacyCodec& codec, const unsigned char* p, std::size_t n);

namespace detail {

// Bytes decoded per step of the single-byte decoder.
inline constexpr std::size_t kTablePiece = 4096;
// Bytes mapped between looks for an ASCII stretch.
inline constexpr std::size_t kTableStep = 256;

template <class Sink>
Status readSingleByte(const LegacyCodec& codec, Source& src, std::string_view name, std::int64_t start, Sink& sink) {
    Status out;
    std::int64_t offset = start;  // of src.data()[0]
    CodePoint cps[kTableStep];
    for (;;) {
        src.fill(kTablePiece);
        const unsigned char* p = src.data();
        const std::size_t n = std::min(src.available(), kTablePiece);
        if (n == 0) {
            if (src.failed()) return std::unexpected(readError(name, offset, src.error()));
            return out;
        }
        std::size_t i = 0;
        while (i < n) {
            if constexpr (TakesAscii<Sink>) {
                if (codec.asciiSame && n - i >= kAsciiStretch) {
                    const std::size_t run = asciiRun(p + i, n - i);
                    if (run >= kAsciiStretch) {
                        sink.ascii(p + i, run);
                        i += run;
                        continue;
                    }
                }
            }
            // Up to the next refused byte, a step at a time so that an
            // ASCII stretch is seen.
            std::size_t k = 0;
            const std::size_t limit = std::min(n - i, kTableStep);
            for (; k < limit; ++k) {
                const std::uint32_t c = codec.table[p[i + k]];
                if (c == kRefusedByte) break;
                cps[k] = static_cast<CodePoint>(c);
            }
            if (!deliverAll(sink, cps, k, out)) return out;
            i += k;
            if (k < limit) {
                const auto bad = reinterpret_cast<const char*>(p + i);
                return std::unexpected(decodeError(name, "invalid " + codec.label,
                                                   offset + static_cast<std::int64_t>(i), std::string_view(bad, 1)));
            }
        }
        src.consume(n);
        offset += static_cast<std::int64_t>(n);
    }
}

// Code points converted per call of iconv.
inline constexpr std::size_t kIconvPiece = 4096;

// Flushes what iconv holds back (a character waiting for a combining mark
// to compose with) to the sink.
template <class Sink>
bool flushIconv(Iconv& cd, Sink& sink, Status& out) {
    CodePoint cps[16];
    char* to = reinterpret_cast<char*>(cps);
    std::size_t room = sizeof cps;
    ::iconv(cd.get(), nullptr, nullptr, &to, &room);
    return deliverAll(sink, cps, (sizeof cps - room) / sizeof(CodePoint), out);
}

template <class Sink>
Status readMultibyte(const LegacyCodec& codec, Source& src, std::string_view name, std::int64_t start, Sink& sink) {
    Status out;
    Iconv cd(codec.iconvName);
    if (!cd.ok()) return fail(std::string(name) + ": cannot open iconv for " + codec.label);
    std::int64_t offset = start;  // of src.data()[0]
    CodePoint cps[kIconvPiece];
    for (;;) {
        src.fill(kIconvPiece);
        const std::size_t n = src.available();
        if (n == 0) {
            if (src.failed()) return std::unexpected(readError(name, offset, src.error()));
            flushIconv(cd, sink, out);
            return out;
        }
        char* from = reinterpret_cast<char*>(const_cast<unsigned char*>(src.data()));
        std::size_t left = n;
        char* to = reinterpret_cast<char*>(cps);
        std::size_t room = sizeof cps;
        const std::size_t r = ::iconv(cd.get(), &from, &left, &to, &room);
        const int err = errno;
        const std::size_t made = (sizeof cps - room) / sizeof(CodePoint);
        if constexpr (std::endian::native != std::endian::little) {
            for (std::size_t k = 0; k < made; ++k) {
                cps[k] = static_cast<CodePoint>(std::byteswap(static_cast<std::uint32_t>(cps[k])));
            }
        }
        if (!deliverAll(sink, cps, made, out)) return out;
        const std::size_t used = n - left;
        src.consume(used);
        offset += static_cast<std::int64_t>(used);
        if (r != static_cast<std::size_t>(-1) || err == E2BIG) continue;
        if (err == EINVAL && !src.ended()) continue;  // a sequence cut at the buffer's end
        if (src.failed()) return std::unexpected(readError(name, offset, src.error()));
        if (!flushIconv(cd, sink, out)) return out;
        const unsigned char* p = src.data();
        const std::size_t rest = src.available();
        const auto bad = reinterpret_cast<const char*>(p);
        if (err == EINVAL) {
            return std::unexpected(decodeError(name, "truncated " + codec.label, offset,
                                               std::string_view(bad, std::min(rest, kMaxShownBytes))));
        }
        return std::unexpected(
            decodeError(name, "invalid " + codec.label, offset, std::string_view(bad, refusedLength(codec, p, rest))));
    }
}

}  // namespace detail

// Decodes the legacy encoding `e` from `start` (the offset of the source's
// next byte) to the end of the input or the first error.
template <class Sink>
Status readLegacy(Encoding e, Source& src, std::string_view name, std::int64_t start, Sink&& sink) {
    const LegacyCodec& codec = legacyCodec(e);
    if (codec.singleByte) return detail::readSingleByte(codec, src, name, start, sink);
    return detail::readMultibyte(codec, src, name, start, sink);
}

}  // namespace tallix::scan
