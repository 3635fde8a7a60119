// The strict decoders: bytes of one input, past its byte-order mark, become
// code points handed one by one to a sink. Each stops at the first problem
// with a message naming the input and the byte offset where the offending
// sequence or code unit begins; offsets count from the very start of the
// input, so they include the mark.
//
// A sink is any callable taking a CodePoint and answering either Status or
// nothing. A failed Status stops decoding and is answered unchanged.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/code_point.hpp"
#include "base/error.hpp"
#include "scan/source.hpp"
#include "scan/utf8_bulk.hpp"
#include "scan/wide_bulk.hpp"
#include "text/utf8.hpp"

namespace tallix::scan {

enum class ByteOrder { Big, Little };

// "NAME: read at byte N: read PATH: reason"
Error readError(std::string_view name, std::int64_t offset, const Error& cause);
// At most this many offending bytes are named in a decoding error.
inline constexpr std::size_t kMaxShownBytes = 4;

// "NAME: WHAT at byte N", e.g. WHAT = "invalid UTF-8"; the offending bytes,
// when given, go with it as the detail "bytes" in lower-case hex.
Error decodeError(std::string_view name, std::string_view what, std::int64_t offset, std::string_view bytes = {});

// The bytes of an invalid UTF-8 sequence at p worth naming: the lead byte and
// the continuation bytes that follow it, as many as the lead byte announces.
std::size_t invalidUtf8Length(const unsigned char* p, std::size_t n);

// The two bytes of a 16-bit code unit as they stood in the input.
inline std::string unitBytes(std::uint32_t unit, ByteOrder order) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    return order == ByteOrder::Big ? std::string{hi, lo} : std::string{lo, hi};
}

namespace detail {

// A sink that also takes a stretch of ASCII bytes at once, as if each byte
// were handed on by itself; it cannot fail.
template <class Sink>
concept TakesAscii = requires(Sink& s, const unsigned char* p, std::size_t n) {
    s.ascii(p, n);
};

// A sink that also takes an array of code points at once, as if each were
// handed on by itself; it cannot fail.
template <class Sink>
concept TakesBatch = requires(Sink& s, const CodePoint* p, std::size_t n) {
    s.batch(p, n);
};

// A sink that also takes the code points of a bulk-decoded stretch together
// with its well-formed UTF-8 bytes; it cannot fail.
template <class Sink>
concept TakesUtf8 = requires(Sink& s, const unsigned char* b, std::size_t size, const CodePoint* p, std::size_t n) {
    s.utf8(b, size, p, n);
};

// A sink of bytes and code points that may need the bytes alone (then it
// is handed no code points, only their count).
template <class Sink>
concept MayTakeBytesAlone = TakesUtf8<Sink> && requires(const Sink& s) {
    { s.bytesSuffice() } -> std::same_as<bool>;
};

// Hands cps[0..n) to the sink; false (with the sink's error in `out`) stops
// decoding.
template <class Sink>
inline bool deliverAll(Sink& sink, const CodePoint* cps, std::size_t n, Status& out);

// ASCII stretches shorter than this are left to the bulk stage.
inline constexpr std::size_t kAsciiStretch = 64;

// The length of the ASCII stretch at the front of p[0..n), in whole words
// of eight bytes.
inline std::size_t asciiRun(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    for (; n - i >= 16; i += 16) {
        std::uint64_t a, b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, p + i + 8, 8);
        if ((a | b) & 0x8080808080808080u) break;
    }
    return i;
}

// Hands c to the sink; false (with the sink's error in `out`) stops decoding.
template <class Sink>
inline bool deliver(Sink& sink, CodePoint c, Status& out) {
    if constexpr (std::is_void_v<std::invoke_result_t<Sink&, CodePoint>>) {
        sink(c);
        return true;
    } else {
        Status s = sink(c);
        if (s) [[likely]]
            return true;
        out = std::move(s);
        return false;
    }
}

template <class Sink>
inline bool deliverAll(Sink& sink, const CodePoint* cps, std::size_t n, Status& out) {
    if constexpr (TakesBatch<Sink>) {
        sink.batch(cps, n);
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            if (!deliver(sink, cps[k], out)) return false;
        }
    }
    return true;
}

// The UTF-8 decoder. The scalar form decodes one code point per step. The
// fast form hands long stretches to the bulk stage and steps one code point
// at a time through what the bulk stage leaves: four-byte sequences, errors,
// and the last bytes of the buffer. Both accept and refuse the same inputs
// at the same offsets.
template <bool Fast, class Sink>
Status readUtf8(Source& src, std::string_view name, std::int64_t start, Sink& sink) {
    Status out;
    std::int64_t offset = start;  // of src.data()[0]
    bool bytesAlone = false;
    if constexpr (Fast && MayTakeBytesAlone<Sink>) bytesAlone = sink.bytesSuffice();
    for (;;) {
        src.fill(4);
        const unsigned char* p = src.data();
        const std::size_t n = src.available();
        if (n == 0) {
            if (src.failed()) return std::unexpected(readError(name, offset, src.error()));
            return out;
        }
        std::size_t i = 0;
        std::size_t stepUntil = 0;  // the block there needs single steps
        while (i < n) {
            if constexpr (Fast && TakesAscii<Sink>) {
                // A long ASCII stretch goes to the sink whole.
                if (i >= stepUntil && n - i >= kAsciiStretch) {
                    const std::size_t run = asciiRun(p + i, n - i);
                    if (run >= kAsciiStretch) {
                        sink.ascii(p + i, run);
                        i += run;
                        continue;
                    }
                }
            }
            if constexpr (Fast) {
                if (i >= stepUntil && n - i >= kBulkView) {
                    // Bulk-decode a piece, then hand its code points on (or
                    // validate it, for a sink of bytes alone).
                    CodePoint cps[kBulkPiece + kBulkBlock];
                    const std::size_t piece = std::min(n - i, kBulkPiece);
                    const Bulk bulk = bytesAlone ? validateBulk(p + i, piece) : decodeBulk(p + i, piece, cps);
                    if constexpr (TakesUtf8<Sink>) {
                        if (bulk.count > 0) sink.utf8(p + i, bulk.bytes, bytesAlone ? nullptr : cps, bulk.count);
                    } else if (!deliverAll(sink, cps, bulk.count, out)) {
                        return out;
                    }
                    i += bulk.bytes;
                    if (bulk.stuck) stepUntil = i + kBulkBlock;
                    if (bulk.bytes != 0) continue;
                }
            }
            if (p[i] < 0x80) {
                if (!deliver(sink, p[i], out)) return out;
                ++i;
                continue;
            }
            // A multi-byte sequence needs up to four bytes in view, unless
            // the input has ended.
            if (n - i < 4 && !src.ended()) break;
            const text::Utf8Step step = text::decodeUtf8(p + i, n - i);
            if (step.kind != text::Utf8Step::Valid) [[unlikely]] {
                const std::int64_t at = offset + static_cast<std::int64_t>(i);
                // A sequence cut short by a failed read is the read's fault.
                if (step.kind == text::Utf8Step::CutOff && src.failed()) {
                    return std::unexpected(readError(name, at, src.error()));
                }
                const auto bad = reinterpret_cast<const char*>(p + i);
                return std::unexpected(
                    decodeError(name, "invalid UTF-8", at, std::string_view(bad, invalidUtf8Length(p + i, n - i))));
            }
            if (!deliver(sink, step.codePoint, out)) return out;
            i += static_cast<std::size_t>(step.length);
        }
        src.consume(i);
        offset += static_cast<std::int64_t>(i);
    }
}

}  // namespace detail

// Decodes UTF-8 from `start` (the offset of the source's next byte) to the
// end of the input or the first error.
template <class Sink>
Status readUtf8(Source& src, std::string_view name, std::int64_t start, Sink&& sink) {
    return detail::readUtf8<true>(src, name, start, sink);
}

// The same decoder without the bulk stage: one code point per step. Kept
// as the plain statement of the rules; tests hold the two to the same answers.
template <class Sink>
Status readUtf8Scalar(Source& src, std::string_view name, std::int64_t start, Sink&& sink) {
    return detail::readUtf8<false>(src, name, start, sink);
}

// Reads one 16-bit code unit at `offset`: the unit, std::nullopt at a clean
// end of the input, or an error (a lone last byte, a failed read).
inline Result<std::optional<std::uint16_t>> readUint16(Source& src, std::string_view name, std::int64_t offset,
                                                       ByteOrder order) {
    if (!src.fill(2)) [[unlikely]] {
        if (src.failed()) return std::unexpected(readError(name, offset, src.error()));
        if (src.available() == 0) return std::nullopt;
        return std::unexpected(decodeError(name, "truncated UTF-16", offset,
                                           std::string_view(reinterpret_cast<const char*>(src.data()), 1)));
    }
    const unsigned char* p = src.data();
    const auto unit = static_cast<std::uint16_t>(order == ByteOrder::Big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    src.consume(2);
    return unit;
}

namespace detail {

// Bytes bulk-decoded per step of the UTF-16 and UTF-32 decoders.
inline constexpr std::size_t kWidePiece = 8192;

// Hands the front of the buffer, as far as it is well-formed, to the bulk
// stage of the UTF-16 (Unit 2) or UTF-32 (Unit 4) decoder and its code points
// on to the sink; false (with the sink's error in `out`) stops decoding.
template <std::size_t Unit, class Sink>
bool wideBulk(Source& src, std::int64_t& offset, ByteOrder order, Sink& sink, Status& out) {
    CodePoint cps[kWidePiece / 2];
    for (;;) {
        src.fill(Unit * 2);
        const std::size_t n = std::min(src.available(), kWidePiece) & ~(Unit - 1);
        const WideBulk bulk = Unit == 2 ? decodeBulk16(src.data(), n, order == ByteOrder::Big, cps)
                                        : decodeBulk32(src.data(), n, order == ByteOrder::Big, cps);
        if (!deliverAll(sink, cps, bulk.count, out)) return false;
        src.consume(bulk.bytes);
        offset += static_cast<std::int64_t>(bulk.bytes);
        if (bulk.bytes == 0) return true;
    }
}

// The UTF-16 decoder; the fast form takes well-formed runs in bulk and
// steps one code point at a time through the rest.
template <bool Fast, class Sink>
Status readUtf16(Source& src, std::string_view name, std::int64_t start, ByteOrder order, Sink& sink) {
    Status out;
    for (std::int64_t offset = start;;) {
        if constexpr (Fast) {
            if (!wideBulk<2>(src, offset, order, sink, out)) return out;
        }
        auto unit = readUint16(src, name, offset, order);
        if (!unit) return std::unexpected(std::move(unit.error()));
        if (!*unit) return out;
        const std::uint32_t u = **unit;
        if (u >= 0xD800 && u <= 0xDBFF) {
            auto low = readUint16(src, name, offset + 2, order);
            if (!low) return std::unexpected(std::move(low.error()));
            if (!*low) {
                return std::unexpected(decodeError(name, "truncated UTF-16 surrogate", offset, unitBytes(u, order)));
            }
            const std::uint32_t v = **low;
            if (v < 0xDC00 || v > 0xDFFF) {
                return std::unexpected(
                    decodeError(name, "invalid UTF-16", offset, unitBytes(u, order) + unitBytes(v, order)));
            }
            const auto c = static_cast<CodePoint>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
            if (!deliver(sink, c, out)) return out;
            offset += 4;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::unexpected(decodeError(name, "invalid UTF-16", offset, unitBytes(u, order)));
        } else {
            if (!deliver(sink, static_cast<CodePoint>(u), out)) return out;
            offset += 2;
        }
    }
}

// The UTF-32 decoder, fast and plain like readUtf16.
template <bool Fast, class Sink>
Status readUtf32(Source& src, std::string_view name, std::int64_t start, ByteOrder order, Sink& sink) {
    Status out;
    for (std::int64_t offset = start;; offset += 4) {
        if constexpr (Fast) {
            if (!wideBulk<4>(src, offset, order, sink, out)) return out;
        }
        if (!src.fill(4)) [[unlikely]] {
            if (src.failed()) return std::unexpected(readError(name, offset, src.error()));
            if (src.available() == 0) return out;
            return std::unexpected(
                decodeError(name, "truncated UTF-32", offset,
                            std::string_view(reinterpret_cast<const char*>(src.data()), src.available())));
        }
        const unsigned char* p = src.data();
        const std::uint32_t v =
            order == ByteOrder::Big
                ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]
                : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
            return std::unexpected(
                decodeError(name, "invalid UTF-32", offset, std::string_view(reinterpret_cast<const char*>(p), 4)));
        }
        src.consume(4);
        if (!deliver(sink, static_cast<CodePoint>(v), out)) return out;
    }
}

}  // namespace detail

// Decodes UTF-16 in the given byte order from `start`: surrogates must come
// as a high one followed by a low one.
template <class Sink>
Status readUtf16(Source& src, std::string_view name, std::int64_t start, ByteOrder order, Sink&& sink) {
    return detail::readUtf16<true>(src, name, start, order, sink);
}

// Decodes UTF-32 in the given byte order from `start`: every unit must be a
// scalar value.
template <class Sink>
Status readUtf32(Source& src, std::string_view name, std::int64_t start, ByteOrder order, Sink&& sink) {
    return detail::readUtf32<true>(src, name, start, order, sink);
}

// The same decoders without the bulk stage, one code point per step; tests
// hold the two forms to the same answers.
template <class Sink>
Status readUtf16Scalar(Source& src, std::string_view name, std::int64_t start, ByteOrder order, Sink&& sink) {
    return detail::readUtf16<false>(src, name, start, order, sink);
}
template <class Sink>
Status readUtf32Scalar(Source& src, std::string_view name, std::int64_t start, ByteOrder order, Sink&& sink) {
    return detail::readUtf32<false>(src, name, start, order, sink);
}

}  // namespace tallix::scan
