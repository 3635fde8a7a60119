// The one JSON writer of every document: objects and arrays with their
// commas placed by the writer, member keys, strings, integers and booleans,
// written compact (no spaces, no line breaks) onto a text::Writer.
//
// A comma goes before any value, key or opened container that follows a
// value or a closed container; so one flag is the whole state, and calls in
// a valid order give valid JSON. Several values at the top level are
// separated by commas too; `newline` ends a document and starts afresh.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/code_point.hpp"
#include "text/writer.hpp"

namespace tallix::text {

// A JSON string: UTF-8 as is, '"' and '\' escaped, controls and
// U+2028/U+2029 as escapes, every byte that is not valid UTF-8 as U+FFFD.
void writeJsonString(Writer& out, std::string_view s);
// The same string, quotes included, as a value.
std::string jsonString(std::string_view s);

// The most bytes putJsonCodePoint writes.
inline constexpr std::size_t kMaxJsonCodePoint = 6;

// One code point (a scalar value) of a JSON string's contents at `dst`,
// escaped as writeJsonString escapes it; answers the end. For writers that
// stream a string's text as it is decoded.
inline char* putJsonCodePoint(char* dst, CodePoint c) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
        if (u >= 0x20 && u != '"' && u != '\\') [[likely]] {
            *dst = static_cast<char>(u);
            return dst + 1;
        }
        *dst++ = '\\';
        switch (u) {
        case '"': *dst++ = '"'; return dst;
        case '\\': *dst++ = '\\'; return dst;
        case '\n': *dst++ = 'n'; return dst;
        case '\r': *dst++ = 'r'; return dst;
        case '\t': *dst++ = 't'; return dst;
        case '\b': *dst++ = 'b'; return dst;
        case '\f': *dst++ = 'f'; return dst;
        default: break;
        }
        *dst++ = 'u';
        *dst++ = '0';
        *dst++ = '0';
        *dst++ = hexDigit(u >> 4, HexCase::Lower);
        *dst++ = hexDigit(u, HexCase::Lower);
        return dst;
    }
    if (u < 0x800) {
        *dst++ = static_cast<char>(0xC0 | (u >> 6));
        *dst++ = static_cast<char>(0x80 | (u & 0x3F));
        return dst;
    }
    if (u < 0x10000) {
        if (u == 0x2028 || u == 0x2029) {
            const char esc[] = {'\\', 'u', '2', '0', '2', u == 0x2028 ? '8' : '9'};
            for (const char e : esc) *dst++ = e;
            return dst;
        }
        *dst++ = static_cast<char>(0xE0 | (u >> 12));
        *dst++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *dst++ = static_cast<char>(0x80 | (u & 0x3F));
        return dst;
    }
    *dst++ = static_cast<char>(0xF0 | (u >> 18));
    *dst++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    *dst++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    *dst++ = static_cast<char>(0x80 | (u & 0x3F));
    return dst;
}

class JsonWriter {
public:
    explicit JsonWriter(Writer& out) : out_(out) {}

    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }

    // A member's key; its value comes next.
    JsonWriter& key(std::string_view k) {
        separate();
        writeJsonString(out_, k);
        out_.put(':');
        return *this;
    }

    JsonWriter& string(std::string_view s) {
        separate();
        writeJsonString(out_, s);
        afterValue_ = true;
        return *this;
    }

    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonWriter& number(T v) {
        separate();
        if constexpr (std::is_signed_v<T>) {
            putSigned(static_cast<std::int64_t>(v));
        } else {
            putUnsigned(static_cast<std::uint64_t>(v));
        }
        afterValue_ = true;
        return *this;
    }

    JsonWriter& boolean(bool v) {
        separate();
        out_.put(v ? std::string_view("true") : std::string_view("false"));
        afterValue_ = true;
        return *this;
    }

    // Key and value together.
    JsonWriter& member(std::string_view k, std::string_view v) { return key(k).string(v); }
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonWriter& member(std::string_view k, T v) { return key(k).number(v); }

    // Ends a document with a line feed; what follows starts a new one.
    JsonWriter& newline() {
        out_.put('\n');
        afterValue_ = false;
        return *this;
    }

    Writer& out() { return out_; }

private:
    void separate() {
        if (afterValue_) out_.put(',');
        afterValue_ = false;
    }
    JsonWriter& open(char c) {
        separate();
        out_.put(c);
        return *this;
    }
    JsonWriter& close(char c) {
        out_.put(c);
        afterValue_ = true;
        return *this;
    }
    void putSigned(std::int64_t v);
    void putUnsigned(std::uint64_t v);

    Writer& out_;
    bool afterValue_ = false;
};

}  // namespace tallix::text
