// Chunked decoding of a file on several threads against one thread reading
// it in order: the same counts, sequence, encoding and first error, for
// random inputs split anywhere and for the cuts that hide costs (a sequence,
// a surrogate pair or CR LF across a cut, an error at a cut, errors in the
// first and last chunks, more threads than bytes, a file changing size).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "parallel/decode_input.hpp"
#include "parallel/temp_file.hpp"
#include "scan/random_input.hpp"

namespace tallix::parallel {
namespace {

// Everything observable of one decoded input.
struct Outcome {
    std::string label, overridden, error;
    std::array<std::uint64_t, 4> nuls{};  // by index modulo 4
    std::vector<std::pair<CodePoint, std::uint64_t>> counts;
    std::vector<CodePoint> sequence;
    std::uint64_t decoded = 0;

    bool operator==(const Outcome&) const = default;
};

template <class Decode>
Outcome outcomeOf(Decode&& decode) {
    scan::CodePointCounts counts;
    scan::CodePointSequence sequence;
    Outcome o;
    Destination to{counts, &sequence,
                   [&](CodePoint c, std::uint64_t index) {
                       if (c == 0) ++o.nuls[index & 3];
                   },
                   [&](const std::array<std::uint64_t, 4>& nuls) {
                       for (std::size_t r = 0; r < 4; ++r) o.nuls[r] += nuls[r];
                   }};
    const scan::ReadResult r = decode(to);
    o.label = scan::label(r.encoding);
    o.overridden = r.overridden ? scan::label(*r.overridden) : "";
    o.error = r.status ? "" : r.status.error().text();
    counts.forEach([&](CodePoint c, std::uint64_t n) { o.counts.emplace_back(c, n); });
    sequence.forEach([&](CodePoint c) {
        o.sequence.push_back(c);
        return true;
    });
    o.decoded = to.decoded;
    return o;
}

std::optional<scan::Encoding> parsed(std::string_view name) { return *scan::parseEncoding(name); }

Outcome oneThread(const TempFile& file, std::string_view encoding) {
    return outcomeOf([&](Destination& to) {
        const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
        scan::Source src(fd, file.path());
        scan::ReadResult r = decodeStream(src, "in", parsed(encoding), to);
        ::close(fd);
        return r;
    });
}

Outcome chunked(const TempFile& file, std::string_view encoding, Split split) {
    return outcomeOf(
        [&](Destination& to) { return decodeFile(file.fd(), file.path(), "in", parsed(encoding), split, to); });
}

TEST(DecodeFile, RandomInputsSplitAnywhere) {
    constexpr std::string_view kLabels[] = {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"};
    const std::string kMarks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", std::string("\xFF\xFE\0\0", 4)};
    std::mt19937 rng(31);
    for (int iter = 0; iter < 400; ++iter) {
        const std::string_view label = kLabels[iter % 5];
        std::string bytes = rng() % 4 == 0 ? kMarks[rng() % 5] : "";
        for (int part = static_cast<int>(rng() % 5); part >= 0; --part) bytes += scan::testing::randomInput(rng, label);
        if (rng() % 3 == 0) bytes += std::string("\r\n\0\r\0\0\n", 7);
        const std::string_view requested = rng() % 3 == 0 ? "" : label;
        TempFile file(bytes);
        const Outcome want = oneThread(file, requested);
        const Split split{static_cast<unsigned>(2 + rng() % 4), 1 + rng() % 16};
        SCOPED_TRACE("iteration " + std::to_string(iter) + ", jobs " + std::to_string(split.jobs) + ", chunk " +
                     std::to_string(split.minChunk));
        ASSERT_EQ(chunked(file, requested, split), want);
    }
}

// Two threads, chunks of at least 2 bytes: a 16-byte input is cut every 2
// bytes, then moved to the next place a chunk may begin.
TEST(DecodeFile, HiddenCostCases) {
    const std::string a6(6, 'a'), a7(7, 'a'), a8(8, 'a');
    const auto u16 = [](std::string s) {
        std::string out;
        for (const char c : s) out += std::string{c, '\0'};
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::string_view encoding;
        std::string error;  // "" for none
    };
    const Case cases[] = {
        {"errors in the first and last chunks",
         "a\xFF" + a8 +
             "aaaa\xFF"
             "a",
         "", "in: invalid UTF-8 at byte 1"},
        {"an error right at a cut", a8 + "\xFF" + a7, "", "in: invalid UTF-8 at byte 8"},
        {"a stray continuation byte at a cut", a8 + "\x80" + a7, "", "in: invalid UTF-8 at byte 8"},
        {"a four-byte sequence across a cut", a6 + "\xF0\x9F\x98\x80" + a6, "", ""},
        {"a cut-off sequence before a cut", a7 + "\xE2" + a8, "", "in: invalid UTF-8 at byte 7"},
        {"CR LF across a cut", a7 + "\r\n" + a7, "", ""},
        {"a surrogate pair across a cut", u16("aaa") + std::string("\x3D\xD8\x00\xDE", 4) + u16("aaaa"), "UTF-16LE",
         ""},
        {"a lone high surrogate before a cut", u16("aaa") + std::string("\x3D\xD8", 2) + u16("aaaaa"), "UTF-16LE",
         "in: invalid UTF-16 at byte 6"},
        {"a low surrogate right after a cut", u16("aaaa") + std::string("\x00\xDE", 2) + u16("aaa"), "UTF-16LE",
         "in: invalid UTF-16 at byte 8"},
        {"an odd length", u16("aaaaaaaa") + "a", "UTF-16LE", "in: truncated UTF-16 at byte 16"},
        {"UTF-32 with a mark", std::string("\xFF\xFE\0\0a\0\0\0b\0\0\0\0\0\x11\0c\0\0", 19), "",
         "in: invalid UTF-32 at byte 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.bytes);
        const Outcome want = oneThread(file, c.encoding);
        ASSERT_EQ(want.error, c.error);
        for (const unsigned jobs : {2u, 3u, 64u}) {
            EXPECT_EQ(chunked(file, c.encoding, {jobs, 2}), want) << jobs << " jobs";
        }
        // More threads than bytes, chunks of one byte.
        EXPECT_EQ(chunked(file, c.encoding, {1024, 1}), want);
    }
}

// A file that is cut short and refilled while it is read: every answer is
// either a clean read of some state of the file or a clear error, and
// nothing crashes.
TEST(DecodeFile, FileChangingSizeWhileRead) {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "abc\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 ";
    TempFile file(text);
    std::atomic<bool> done{false};
    std::jthread writer([&] {
        for (std::size_t k = 1; !done; ++k) {
            // Cut on a character boundary, or anywhere.
            ::truncate(file.path().c_str(), static_cast<off_t>(k % 3 == 0 ? 15 * (k % 17) : (k * 7919) % text.size()));
            file.write(text);
        }
    });
    for (int run = 0; run < 30; ++run) {
        const Outcome got = chunked(file, "", {4, 1024});
        if (!got.error.empty()) {
            EXPECT_TRUE(got.error.starts_with("in: invalid UTF-8 at byte ")) << got.error;
        } else {
            std::uint64_t total = 0;
            for (const auto& [c, n] : got.counts) total += n;
            EXPECT_EQ(total, got.decoded);
            EXPECT_EQ(got.sequence.size(), got.decoded);
        }
    }
    done = true;
}

// A follower of each piece: the code points it took and the bytes it was.
class Recorder final : public Follower {
public:
    void take(const CodePoint* p, std::size_t n) override { seen.insert(seen.end(), p, p + n); }
    void takeAscii(const unsigned char* p, std::size_t n) override { seen.insert(seen.end(), p, p + n); }
    void finish(std::uint64_t n) override { bytes = n; }
    std::vector<CodePoint> seen;
    std::uint64_t bytes = 0;
};

// Followers of a split file take its pieces in input order, each beginning
// just after a line feed, together every code point and every byte; a file
// with a fault hands none back.
TEST(DecodeFile, FollowersTakeWholeLinesInOrder) {
    constexpr std::string_view kLabels[] = {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"};
    std::mt19937 rng(7);
    for (int iter = 0; iter < 300; ++iter) {
        const std::string_view label = kLabels[iter % 5];
        const std::size_t unit = label == "UTF-8" ? 1 : label.starts_with("UTF-16") ? 2 : 4;
        std::string lf(unit, '\0');
        lf[label.ends_with("BE") ? unit - 1 : 0] = '\n';
        std::string bytes;
        for (int part = static_cast<int>(rng() % 8); part >= 0; --part) {
            bytes += scan::testing::randomInput(rng, label);
            bytes.resize(bytes.size() / unit * unit);
            bytes += lf;
        }
        TempFile file(bytes);
        const Outcome want = oneThread(file, label);
        std::vector<CodePoint> joined;
        std::uint64_t bytesSeen = 0;
        int handed = 0;
        bool lineStarts = true;
        const Following following{[] { return std::make_unique<Recorder>(); },
                                  [&](Follower& f) {
                                      const auto& r = static_cast<const Recorder&>(f);
                                      if (!joined.empty() && joined.back() != '\n') lineStarts = false;
                                      joined.insert(joined.end(), r.seen.begin(), r.seen.end());
                                      bytesSeen += r.bytes;
                                      ++handed;
                                  }};
        const Split split{static_cast<unsigned>(2 + rng() % 3), 1 + rng() % 64};
        const Outcome got = outcomeOf([&](Destination& to) {
            to.following = &following;
            return decodeFile(file.fd(), file.path(), "in", parsed(label), split, to);
        });
        SCOPED_TRACE("iteration " + std::to_string(iter));
        ASSERT_EQ(got, want);
        if (!want.error.empty()) {
            EXPECT_EQ(handed, 0);
            continue;
        }
        EXPECT_EQ(joined, want.sequence);
        EXPECT_EQ(bytesSeen, bytes.size());
        EXPECT_TRUE(lineStarts);
    }
}

TEST(AvailableCpus, AtLeastOne) { EXPECT_GE(availableCpus(), 1u); }

}  // namespace
}  // namespace tallix::parallel
