// A small, strict reader of JSON documents (RFC 8259) for the documents the
// program reads back, such as the partial results of other runs. Numbers
// are integers only; strings must be valid UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.hpp"

namespace tallix::text {

struct JsonValue;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;
using JsonArray = std::vector<JsonValue>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, std::int64_t, std::string, std::shared_ptr<JsonArray>,
                 std::shared_ptr<JsonObject>>
        v;

    const JsonObject* object() const {
        const auto* p = std::get_if<std::shared_ptr<JsonObject>>(&v);
        return p ? p->get() : nullptr;
    }
    const JsonArray* array() const {
        const auto* p = std::get_if<std::shared_ptr<JsonArray>>(&v);
        return p ? p->get() : nullptr;
    }
    const std::string* string() const { return std::get_if<std::string>(&v); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&v); }
    // The member `key` of an object, or null when this is no object or has
    // no such member.
    const JsonValue* member(std::string_view key) const;
};

// Reads the JSON string whose opening quote is s[i] into `out` and moves i
// past its closing quote. Answers null, or what is wrong with i at the
// fault. Strict: valid UTF-8, no raw control characters, escapes of RFC
// 8259 only, surrogate escapes in pairs.
const char* readJsonString(std::string_view s, std::size_t& i, std::string& out);

// Parses one document; the error says what is wrong and at which byte.
Result<JsonValue> parseJson(std::string_view text);

}  // namespace tallix::text
