/*
 * Reads a JSON document by recursive descent over one string_view and a single index into it.
 * parseJson makes a Parser for one text; its value method looks at the first character and hands
 * over to the method for that kind, and arrays and objects call value again for what they hold.
 * Failure travels up as false: the method that meets the fault records message and offset, and its
 * callers return at once. Strings are read by a free function that knows nothing of the parser and
 * reports through its return value and the index.
 */
#include "text/json_value.hpp"

#include <limits>

#include "text/utf8.hpp"

namespace tallix::text {

const JsonValue* JsonValue::member(std::string_view key) const {
    const JsonObject* o = object();
    if (o == nullptr) return nullptr;
    // The map compares with std::less<>, so the lookup takes the view directly and builds no
    // std::string.
    const auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

namespace {

// Reads four hexadecimal digits at s[i] into v, moving i past them.
const char* readHex4(std::string_view s, std::size_t& i, std::uint32_t& v) {
    // The callers keep i at or below s.size(), so the unsigned subtraction cannot wrap.
    if (s.size() - i < 4) return "short \\u escape";
    v = 0;
    for (int k = 0; k < 4; ++k) {
        const char c = s[i++];
        v <<= 4;
        if (c >= '0' && c <= '9') {
            v |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            v |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            v |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return "invalid \\u escape";
        }
    }
    return nullptr;
}

// Deeper documents than this are refused rather than read recursively.
constexpr int kMaxDepth = 64;

// The methods for the single kinds start with i_ on the first character of their value and, on
// success, leave it just past the last. On failure error_ is set and i_ is no longer of use.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    Result<JsonValue> document() {
        JsonValue v;
        if (!value(v, 0)) return fail(error_);
        space();
        // Whitespace may follow the value, but a second value may not: "1 2" fails here at byte 2.
        if (i_ != s_.size()) return failAt("unexpected data after the document");
        return v;
    }

private:
    Result<JsonValue> failAt(std::string what) {
        error_ = what + " at byte " + std::to_string(i_);
        return fail(error_);
    }
    bool wrong(std::string what) {
        error_ = what + " at byte " + std::to_string(i_);
        return false;
    }

    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }

    bool value(JsonValue& out, int depth) {
        // The outermost value has depth 0. Sixty-five nested arrays still pass if the innermost,
        // at depth 64, is empty; an element in it would have depth 65 and is refused before any
        // further recursion.
        if (depth > kMaxDepth) return wrong("nesting too deep");
        space();
        if (i_ >= s_.size()) return wrong("unexpected end");
        switch (s_[i_]) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"': {
            std::string str;
            if (!string(str)) return false;
            out.v = std::move(str);
            return true;
        }
        case 't': return literal("true", out, JsonValue{true});
        case 'f': return literal("false", out, JsonValue{false});
        case 'n': return literal("null", out, JsonValue{nullptr});
        // Whatever starts no other kind ends up here too, so a stray character is reported by
        // number as an invalid value.
        default: return number(out);
        }
    }

    bool literal(std::string_view word, JsonValue& out, JsonValue v) {
        // substr stops at the end of the text, so a cut-off word such as "tru" compares unequal
        // instead of reading past the end. What follows the word is left to the caller: in "truex"
        // the x is refused as unexpected data.
        if (s_.substr(i_, word.size()) != word) return wrong("invalid literal");
        i_ += word.size();
        out = std::move(v);
        return true;
    }

    bool number(JsonValue& out) {
        const std::size_t start = i_;
        bool negative = false;
        if (i_ < s_.size() && s_[i_] == '-') {
            negative = true;
            ++i_;
        }
        if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9') return wrong("invalid value");
        // A zero must stand alone: "0" and "-0" pass, both giving 0, while "01" and "-01" are
        // refused.
        if (s_[i_] == '0' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9') {
            return wrong("leading zero");
        }
        std::uint64_t v = 0;
        // The largest magnitude allowed: 9223372036854775807, or one more for a negative number,
        // since int64_t reaches one further below zero.
        const std::uint64_t limit =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            const auto d = static_cast<std::uint64_t>(s_[i_] - '0');
            // Tested before multiplying, so that v * 10 + d never passes the limit. With v =
            // 922337203685477580 and a positive number, d = 7 gives a bound equal to v and is
            // taken; d = 8 lowers the bound by one and is refused.
            if (v > (limit - d) / 10) {
                // Back to the start, so the message names where the number begins rather than the
                // digit that went too far.
                i_ = start;
                return wrong("number out of range");
            }
            v = v * 10 + d;
            ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E')) return wrong("not an integer");
        // Negated while still unsigned, where wrapping is defined: the magnitude
        // 9223372036854775808 has no positive int64_t, yet comes out as the smallest value.
        out.v = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
        return true;
    }

    bool string(std::string& out) {
        if (const char* what = readJsonString(s_, i_, out)) return wrong(what);
        return true;
    }

    bool array(JsonValue& out, int depth) {
        ++i_;
        auto list = std::make_shared<JsonArray>();
        space();
        // An empty array is recognised only here, before the loop. After a comma the loop goes
        // straight to value, so the bracket in "[1,]" is refused as an invalid value.
        if (i_ < s_.size() && s_[i_] == ']') {
            ++i_;
            out.v = std::move(list);
            return true;
        }
        while (true) {
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            list->push_back(std::move(item));
            space();
            if (i_ >= s_.size()) return wrong("unterminated array");
            if (s_[i_] == ']') {
                ++i_;
                out.v = std::move(list);
                return true;
            }
            if (s_[i_] != ',') return wrong("expected ',' or ']'");
            ++i_;
        }
    }

    bool object(JsonValue& out, int depth) {
        ++i_;
        auto map = std::make_shared<JsonObject>();
        space();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            out.v = std::move(map);
            return true;
        }
        while (true) {
            space();
            // Reached after a comma as well, which is why "{\"a\":1,}" fails: a closing brace is
            // no member name.
            if (i_ >= s_.size() || s_[i_] != '"') return wrong("expected a member name");
            std::string key;
            if (!string(key)) return false;
            space();
            if (i_ >= s_.size() || s_[i_] != ':') return wrong("expected ':'");
            ++i_;
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            // emplace leaves an existing entry alone and answers false, so a repeated name is an
            // error, not a silent overwrite. It is noticed only once the second value has been
            // read, and the offset given lies after that value.
            if (!map->emplace(std::move(key), std::move(item)).second) return wrong("duplicate member");
            space();
            if (i_ >= s_.size()) return wrong("unterminated object");
            if (s_[i_] == '}') {
                ++i_;
                out.v = std::move(map);
                return true;
            }
            if (s_[i_] != ',') return wrong("expected ',' or '}'");
            ++i_;
        }
    }

    // Only a view: the text must outlive the parser. The values built hold their own copies of
    // strings, so they do not depend on it.
    std::string_view s_;
    std::size_t i_ = 0;
    std::string error_;
};

}  // namespace

// Text is appended to `out`, which is not cleared first, and after a failure it keeps what was
// read up to the fault. s[i] is taken to be the quote without a check.
const char* readJsonString(std::string_view s, std::size_t& i, std::string& out) {
    ++i;  // the opening quote
    while (true) {
        if (i >= s.size()) return "unterminated string";
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"') {
            ++i;
            return nullptr;
        }
        if (c < 0x20) return "control character in string";
        if (c >= 0x80) {
            // A sequence cut off by the end of the text is refused like a malformed one; a valid
            // one is copied byte for byte.
            const Utf8Step step = decodeUtf8(s.substr(i));
            if (step.kind != Utf8Step::Valid) return "invalid UTF-8 in string";
            out.append(s.substr(i, static_cast<std::size_t>(step.length)));
            i += static_cast<std::size_t>(step.length);
            continue;
        }
        if (c != '\\') {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (++i >= s.size()) return "unterminated escape";
        const char e = s[i++];
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            std::uint32_t v = 0;
            if (const char* what = readHex4(s, i, v)) return what;
            if (v >= 0xD800 && v <= 0xDBFF) {
                std::uint32_t low = 0;
                // At the end of the text substr gives fewer than two characters, which also
                // compares unequal.
                if (s.substr(i, 2) != "\\u") return "lone surrogate escape";
                i += 2;
                if (const char* what = readHex4(s, i, low)) return what;
                if (low < 0xDC00 || low > 0xDFFF) return "lone surrogate escape";
                v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
            } else if (v >= 0xDC00 && v <= 0xDFFF) {
                return "lone surrogate escape";
            }
            appendUtf8(out, static_cast<CodePoint>(v));
            break;
        }
        default: return "invalid escape";
        }
    }
}

Result<JsonValue> parseJson(std::string_view text) { return Parser(text).document(); }

}  // namespace tallix::text
