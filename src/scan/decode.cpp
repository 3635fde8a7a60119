/*
 * Builds the decoders' error messages and measures how much of a malformed UTF-8 sequence they
 * should quote.
 */
#include "scan/decode.hpp"

#include <string>

#include "base/code_point.hpp"

namespace tallix::scan {

Error readError(std::string_view name, std::int64_t offset, const Error& cause) {
    return Error(std::string(name) + ": read at byte " + std::to_string(offset) + ": " + cause.text());
}

Error decodeError(std::string_view name, std::string_view what, std::int64_t offset, std::string_view bytes) {
    Error e(std::string(name) + ": " + std::string(what) + " at byte " + std::to_string(offset));
    if (!bytes.empty()) {
        std::string hex;
        appendHexBytes(hex, bytes.substr(0, kMaxShownBytes));
        e.with("bytes", std::move(hex));
    }
    return e;
}

std::size_t invalidUtf8Length(const unsigned char* p, std::size_t n) {
    if (n == 0) return 0;
    const unsigned char lead = p[0];
    // Bytes that announce no sequence, such as a stray 0x80 or 0xF8, stay at one.
    std::size_t want = 1;
    if (lead >= 0xC0 && lead <= 0xDF) {
        want = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        want = 3;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        want = 4;
    }
    // Stops at the first byte that is not a continuation: E2 82 41 wants three but gives 2,
    // leaving out the 41.
    std::size_t len = 1;
    while (len < want && len < n && (p[len] & 0xC0) == 0x80) ++len;
    return len;
}

}  // namespace tallix::scan
