/*
 * Escapes strings for JSON and formats the integers of JsonWriter. One template does the escaping
 * and hands its output on in pieces, so the same code serves a Writer and a std::string. It scans
 * ahead over bytes that need no change and passes each such run on as a single slice of the input,
 * breaking it only where something must be replaced.
 */
#include "text/json_writer.hpp"

#include <array>
#include <charconv>
#include <string>

#include "base/code_point.hpp"
#include "text/utf8.hpp"

namespace tallix::text {

namespace {

// Bytes written as they are without a second look: printable ASCII but the
// quotation mark and the backslash.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    // Entries from 0x80 up stay false, which sends those bytes to the UTF-8 check; 0x7F counts as
    // plain.
    for (int b = 0x20; b < 0x80; ++b) plain[static_cast<std::size_t>(b)] = b != '"' && b != '\\';
    return plain;
}();

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes
// there are not one.
std::size_t validSequence(std::string_view s, std::size_t i) {
    const Utf8Step step = decodeUtf8(s.substr(i));
    return step.kind == Utf8Step::Valid ? static_cast<std::size_t>(step.length) : 0;
}

// The JSON string of `s`, quotes included, handed to `put` in pieces.
template <class Put>
void escapeJsonString(std::string_view s, Put&& put) {
    put(std::string_view("\""));
    std::size_t start = 0;  // first byte not yet written
    std::size_t i = 0;
    // Leaves `start` alone: each caller must move it past the bytes it replaced, or they would be
    // written raw as well.
    auto flushTo = [&](std::size_t end) {
        if (end > start) put(s.substr(start, end - start));
    };
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (kPlain[c]) {
            ++i;
            continue;
        }
        if (c < 0x80) {
            flushTo(i);
            switch (c) {
            case '"': put("\\\""); break;
            case '\\': put("\\\\"); break;
            case '\n': put("\\n"); break;
            case '\r': put("\\r"); break;
            case '\t': put("\\t"); break;
            case '\b': put("\\b"); break;
            case '\f': put("\\f"); break;
            default: {
                char esc[] = {'\\', 'u', '0', '0', hexDigit(c >> 4, HexCase::Lower), hexDigit(c, HexCase::Lower)};
                put(std::string_view(esc, sizeof esc));
            }
            }
            start = ++i;
            continue;
        }
        std::size_t n = validSequence(s, i);
        if (n == 0) {
            flushTo(i);
            put("\xEF\xBF\xBD");
            // Only one byte is skipped, so reading resumes at the very next: E2 41 gives one
            // U+FFFD and then "A".
            start = ++i;
            continue;
        }
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9. Testing n == 3 first keeps the reads at i +
        // 1 and i + 2 inside the string.
        if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            flushTo(i);
            put(static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
            start = i + 3;
        }
        i += n;
    }
    // Writes the run still pending at the end; for an empty string nothing is pending and only the
    // quotes come out.
    flushTo(i);
    put(std::string_view("\""));
}

}  // namespace

void writeJsonString(Writer& out, std::string_view s) {
    escapeJsonString(s, [&out](std::string_view piece) { out.put(piece); });
}

std::string jsonString(std::string_view s) {
    std::string out;
    escapeJsonString(s, [&out](std::string_view piece) { out += piece; });
    return out;
}

void JsonWriter::putSigned(std::int64_t v) { out_.putInt(v); }

void JsonWriter::putUnsigned(std::uint64_t v) {
    // The largest 64-bit value has 20 digits, so to_chars always has room and its error code needs
    // no look.
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    out_.put(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)));
}

}  // namespace tallix::text
