// The buffered writer: room asked beyond its capacity, and the writer into
// memory, which holds what fits and says when more came.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/captured.hpp"
#include "text/writer.hpp"

namespace tallix::text {
namespace {

TEST(Writer, RoomBeyondItsCapacity) {
    const std::string big(3 * (1 << 12) + 5, 'x');
    const std::string got = testing::captured([&](Writer& out) {
        out.put("ab");
        char* p = out.room(big.size());
        std::memcpy(p, big.data(), big.size());
        out.took(big.size());
        out.put("cd");
    });
    EXPECT_EQ(got, "ab" + big + "cd");
}

TEST(Writer, InMemory) {
    Writer fits(Writer::InMemory{}, 8);
    fits.put("abc");
    fits.put("def");
    EXPECT_FALSE(fits.overflowed());
    EXPECT_EQ(fits.held(), "abcdef");

    Writer over(Writer::InMemory{}, 8);
    over.put("abcdef");
    over.put("ghi");
    EXPECT_TRUE(over.overflowed());
    EXPECT_EQ(over.held(), "");
    // Room past the capacity is still room to write in.
    char* p = over.room(64);
    std::memset(p, 'y', 64);
    over.took(64);
    EXPECT_TRUE(over.overflowed());
    EXPECT_TRUE(over.flush().has_value());
}

}  // namespace
}  // namespace tallix::text
