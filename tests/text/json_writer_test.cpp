// The JSON writer: string escapes byte for byte, commas at every nesting,
// and integers at the limits of their types.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "support/pipe_drain.hpp"
#include "text/json_writer.hpp"
#include "text/writer.hpp"

namespace tallix::text {
namespace {

// What `write` writes through a JsonWriter (small outputs: the pipe holds them).
std::string written(const std::function<void(JsonWriter&)>& write) {
    // One thread writes everything and then reads it back, so output larger than the pipe's buffer
    // would block in the write and hang the test.
    int fds[2];
    // A gtest ASSERT needs a function returning void, so a missing pipe ends the process instead.
    if (::pipe(fds) != 0) std::abort();
    {
        Writer out(fds[1], "/dev/stdout");
        JsonWriter json(out);
        write(json);
        // Flushed before the write end is closed, as bytes still buffered would otherwise miss the
        // pipe.
        EXPECT_TRUE(out.flush());
    }
    ::close(fds[1]);
    // drain reads until the end of input, which comes only once the write end is closed; with it
    // still open, this would block.
    return testsupport::drain(fds[0]);
}

// Runs each string through the writer twice, as a value and as an object key.
TEST(JsonString, Escapes) {
    struct Case {
        std::string in, out;
    };
    // The explicit length 3 keeps the NUL in the input. Literals are split after \xFF and \xBD
    // because a hex escape would take the following "b" as another digit. Invalid input is
    // replaced byte by byte, not once per sequence: the cut-off E2 80 gives two U+FFFD, the
    // encoded surrogate three. A7 and AA in the last byte sit on either side of U+2028 and U+2029,
    // so they catch an escape range that is too wide.
    const Case cases[] = {
        {"", R"("")"},
        {"plain", "\"plain\""},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"<&>/", "\"<&>/\""},  // no HTML escaping, '/' as is
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
        {"\x0b\x1b", R"("\u000b\u001b")"},
        {"\x7f", "\"\x7f\""},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},  // UTF-8 as is
        {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
        {"a\xE2\x80\xA8z", R"("a\u2028z")"},
        {"\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},  // the neighbours stay
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},  // each invalid byte becomes U+FFFD
        {"\xC3", "\"\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                  // overlong
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // encoded surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // above U+10FFFF
        {"\xE2\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                  // cut short at the end
        {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},                                          // U+FFFD itself
    };
    for (const Case& c : cases) {
        // c.out already includes the quotes, which is why the key check adds just the braces and
        // ":1".
        EXPECT_EQ(written([&](JsonWriter& j) { j.string(c.in); }), c.out) << c.in;
        // Keys take the same escapes.
        EXPECT_EQ(written([&](JsonWriter& j) { j.beginObject().key(c.in).number(1).endObject(); }), "{" + c.out + ":1}")
            << c.in;
    }
}

// Each case is a function, since what is tested is a sequence of calls.
TEST(JsonWriter, NestingAndCommas) {
    struct Case {
        std::function<void(JsonWriter&)> write;
        std::string out;
    };
    const Case cases[] = {
        {[](JsonWriter& j) { j.beginObject().endObject(); }, "{}"},
        {[](JsonWriter& j) { j.beginArray().endArray(); }, "[]"},
        {[](JsonWriter& j) { j.beginArray().number(1).number(2).number(3).endArray(); }, "[1,2,3]"},
        {[](JsonWriter& j) { j.beginObject().member("a", 1).member("b", "x").endObject(); }, R"({"a":1,"b":"x"})"},
        {[](JsonWriter& j) { j.beginObject().key("t").boolean(true).key("f").boolean(false).endObject(); },
         R"({"t":true,"f":false})"},
        {[](JsonWriter& j) { j.beginArray().beginArray().endArray().beginArray().endArray().endArray(); }, "[[],[]]"},
        {[](JsonWriter& j) { j.beginArray().beginObject().endObject().beginObject().endObject().endArray(); },
         "[{},{}]"},
        {[](JsonWriter& j) {
             // The array "a" must still know that it has elements after the inner array closes, or
             // the comma before 4 would be lost; the same goes for the outer object before "b" and
             // "d". The calls are split into statements on the same j, so the nesting state has to
             // live in the writer, not in the chain.
             j.beginObject().key("a").beginArray().number(1).beginArray().number(2).number(3).endArray();
             j.number(4).endArray().key("b").beginObject().key("c").beginObject().endObject().endObject();
             j.member("d", "e").endObject();
         },
         R"({"a":[1,[2,3],4],"b":{"c":{}},"d":"e"})"},
        // A document is ended by a line feed; the next one starts afresh.
        {[](JsonWriter& j) {
             // Without newline() the array would count as a second top-level value and get a comma
             // before it, as in the last case.
             j.beginObject().endObject().newline();
             j.beginArray().string("x").endArray().newline();
         },
         "{}\n[\"x\"]\n"},
        // Values at the top level are separated like elements.
        {[](JsonWriter& j) { j.number(1).string("a").beginObject().endObject().number(2); }, "1,\"a\",{},2"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.write), c.out);
}

TEST(JsonWriter, IntegersAtTheirLimits) {
    using I64 = std::numeric_limits<std::int64_t>;
    using U64 = std::numeric_limits<std::uint64_t>;
    // The number sits inside the lambda, not in a field, so each call keeps its own argument type.
    struct Case {
        std::function<void(JsonWriter&)> write;
        std::string out;
    };
    // I64::min() has no positive counterpart in its type, so negating it before printing would
    // overflow. 1 << 63 is one above I64::max() and must be printed as unsigned. The 8-bit 255
    // must come out as digits, not as a character.
    const Case cases[] = {
        {[](JsonWriter& j) { j.number(0); }, "0"},
        {[](JsonWriter& j) { j.number(-1); }, "-1"},
        {[](JsonWriter& j) { j.number(I64::max()); }, "9223372036854775807"},
        {[](JsonWriter& j) { j.number(I64::min()); }, "-9223372036854775808"},
        {[](JsonWriter& j) { j.number(std::uint64_t{0}); }, "0"},
        {[](JsonWriter& j) { j.number(std::uint64_t{1} << 63); }, "9223372036854775808"},
        {[](JsonWriter& j) { j.number(U64::max()); }, "18446744073709551615"},
        {[](JsonWriter& j) { j.number(std::numeric_limits<std::int32_t>::min()); }, "-2147483648"},
        {[](JsonWriter& j) { j.number(std::numeric_limits<std::uint32_t>::max()); }, "4294967295"},
        {[](JsonWriter& j) { j.number(std::uint8_t{255}); }, "255"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.write), c.out);
}

}  // namespace
}  // namespace tallix::text
