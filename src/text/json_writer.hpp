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
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "text/writer.hpp"

namespace tallix::text {

// A JSON string: UTF-8 as is, '"' and '\' escaped, controls and
// U+2028/U+2029 as escapes, every byte that is not valid UTF-8 as U+FFFD.
void writeJsonString(Writer& out, std::string_view s);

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
