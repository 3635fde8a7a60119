// Reading a file through before it is decoded: whether it is well-formed
// UTF-8 and has a NUL early, by its mark or the encoding asked for, across
// the reads' boundaries, leaving the file offset where it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "parallel/temp_file.hpp"
#include "pipeline/prescan.hpp"

namespace tallix::pipeline {
namespace {

constexpr std::uint64_t kWindow = 64 << 10;

TEST(Prescan, Answers) {
    const std::string many(100000, 'a');
    // A three-byte character across the first read's end (64 KiB), whole
    // or broken there.
    const std::string acrossRead = std::string(kWindow - 1, 'a') + "\xE2\x82\xAC" + "b";
    const std::string brokenThere = std::string(kWindow - 1, 'a') + "\xE2\x82" + "b";
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<scan::Encoding> requested;
        std::optional<Prescan> want;  // nullopt: not UTF-8
    };
    const Case cases[] = {
        {"empty", "", std::nullopt, Prescan{true, false}},
        {"text", "caf\xC3\xA9 \xF0\x9F\x98\x80\n", std::nullopt, Prescan{true, false}},
        {"mark", "\xEF\xBB\xBFx", std::nullopt, Prescan{true, false}},
        {"NUL early", std::string("a\0b", 3), std::nullopt, Prescan{true, true}},
        {"NUL late", many + '\0', std::nullopt, Prescan{true, false}},
        {"damaged at the end", many + "\xFF", std::nullopt, Prescan{false, false}},
        {"cut at the end", many + "\xE2\x82", std::nullopt, Prescan{false, false}},
        {"damaged early, NUL early", std::string("\x89PNG\0", 5), std::nullopt, Prescan{false, true}},
        {"across a read", acrossRead, std::nullopt, Prescan{true, false}},
        {"broken across a read", brokenThere, std::nullopt, Prescan{false, false}},
        {"UTF-16 mark", "\xFF\xFEh\0", std::nullopt, std::nullopt},
        {"UTF-16 asked for", "h\0", scan::Encoding::Utf16Le, std::nullopt},
        {"a UTF-8 mark over UTF-16 asked for", "\xEF\xBB\xBF\xC3\xA9", scan::Encoding::Utf16Le, Prescan{true, false}},
        {"a mark's bytes are not text", "\xEF\xBB\xBF\xFF", std::nullopt, Prescan{false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const parallel::TempFile file(c.bytes);
        const std::optional<Prescan> got = prescanFile(file.fd(), c.requested, kWindow);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->wellFormed, c.want->wellFormed);
            EXPECT_EQ(got->nulEarly, c.want->nulEarly);
        }
        // The reading proper starts where it would have.
        EXPECT_EQ(::lseek(file.fd(), 0, SEEK_CUR), 0);
    }
}

// A large file read through in stretches, one per thread: the stretches
// begin at characters wherever the cuts fall, and damage anywhere, at a cut
// or at the end, is found.
TEST(Prescan, LargeFilesInStretches) {
    std::string text;
    for (std::size_t k = 0; text.size() < (std::size_t{9} << 20); ++k) text += k % 7 == 0 ? "a\n" : "\xE2\x82\xAC";
    const std::size_t half = text.find('a', text.size() / 2);
    struct Case {
        const char* what;
        std::string bytes;
        bool wellFormed;
    };
    const Case cases[] = {
        {"text", text, true},
        {"cut at the end", text + "\xE2\x82", false},
        {"a stray continuation byte halfway", text.substr(0, half) + "\x80" + text.substr(half), false},
        {"a lead without its end halfway", text.substr(0, half) + "\xE2" + text.substr(half + 1), false},
        {"a character cut in two halfway", text.substr(0, half) + "\xE2\x82" + text.substr(half), false},
    };
    for (const Case& c : cases) {
        const parallel::TempFile file(c.bytes);
        for (const unsigned jobs : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(jobs) + " jobs");
            const std::optional<Prescan> got = prescanFile(file.fd(), std::nullopt, kWindow, jobs);
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->wellFormed, c.wellFormed);
        }
    }
}

}  // namespace
}  // namespace tallix::pipeline
