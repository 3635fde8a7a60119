// Decoding one input: find its byte-order mark, settle its encoding and run
// the matching decoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "scan/decode.hpp"
#include "scan/encoding.hpp"
#include "scan/source.hpp"

namespace tallix::scan {

// A byte-order mark: the encoding it announces and its length in bytes.
// No mark is label UTF-8, length 0.
struct BOM {
    std::string_view label;
    int length;
};

// Looks at the first bytes of `src` without consuming them. The four-byte
// marks are tested first, so FF FE 00 00 is UTF-32LE, not UTF-16LE.
BOM detectBOM(Source& src);

struct ReaderResult {
    // The encoding the input was decoded with; empty when the requested
    // encoding was refused.
    std::string_view label;
    // The requested encoding when a byte-order mark overrode it, else empty.
    std::string overridden;
    // Whether the input began with a byte-order mark.
    bool hadMark = false;
    Status status;
};

// Decodes one input from its first byte. `requestedEncoding` is any spelling
// NormalizeEncoding accepts, or empty; it decides inputs without a mark, and
// a mark always wins over it. `name` names the input in messages.
template <class Sink>
ReaderResult Reader(Source& src, std::string_view name, std::string_view requestedEncoding, Sink&& sink) {
    ReaderResult result;
    auto requested = NormalizeEncoding(requestedEncoding);
    if (!requested) {
        result.status = std::unexpected(std::move(requested.error()));
        return result;
    }
    const BOM bom = detectBOM(src);
    if (requested->empty() || bom.length > 0) {
        result.label = bom.label;
        if (bom.length > 0 && !requested->empty() && *requested != bom.label) {
            result.overridden = std::move(*requested);
        }
    } else {
        // A canonical name: one of the label constants, which outlive it.
        for (const std::string_view label : {kUTF8, kUTF16LE, kUTF16BE, kUTF32LE, kUTF32BE}) {
            if (*requested == label) result.label = label;
        }
    }
    // detectBOM saw the mark's bytes, so they are buffered and skipping them
    // cannot fail.
    src.consume(static_cast<std::size_t>(bom.length));
    result.hadMark = bom.length > 0;

    const std::int64_t start = bom.length;
    if (result.label == kUTF32BE) {
        result.status = readUTF32(src, name, start, ByteOrder::big, sink);
    } else if (result.label == kUTF32LE) {
        result.status = readUTF32(src, name, start, ByteOrder::little, sink);
    } else if (result.label == kUTF16BE) {
        result.status = readUTF16(src, name, start, ByteOrder::big, sink);
    } else if (result.label == kUTF16LE) {
        result.status = readUTF16(src, name, start, ByteOrder::little, sink);
    } else {
        result.status = readUTF8(src, name, start, sink);
    }
    return result;
}

}  // namespace tallix::scan
