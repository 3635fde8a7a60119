// The streaming decoders against the reference on random inputs: same code
// points, same first error, same offset, whatever the read sizes and buffer,
// at every instruction-set level this machine runs.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/feed.hpp"
#include "scan/random_input.hpp"
#include "scan/reader.hpp"
#include "scan/reference.hpp"
#include "support/levels.hpp"
#include "text/utf8.hpp"

namespace tallix::scan {
namespace {

using testing::randomInput;
// The marks containing zero bytes need an explicit length: as plain literals the first would end
// up empty and the second would shrink to FF FE. The empty entry means no mark. The test draws an
// index below 6, so that number must follow the size of this array.
const std::string kMarks[] = {
    "", std::string("\0\0\xFE\xFF", 4), std::string("\xFF\xFE\0\0", 4), "\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE"};

// Draws the read sizes and the buffer capacity: half the time the default, otherwise 4 to 40
// bytes. Four bytes is also the length of the longest mark and of the longest UTF-8 sequence. Both
// bounds of pick are inclusive, and braced values are evaluated in order, so the sequence of draws
// is fixed.
testing::Feed randomFeed(std::mt19937& rng) {
    auto pick = [&](std::size_t lo, std::size_t hi) { return std::uniform_int_distribution<std::size_t>(lo, hi)(rng); };
    testing::Feed f{"random", {}, pick(0, 1) ? Source::kDefaultCapacity : pick(4, 40), pick(0, 5) == 0};
    // One to four chunk sizes, two thirds of them from 1 to 9 so that cuts often fall inside a
    // sequence; none is 0.
    for (std::size_t k = pick(1, 4); k > 0; --k) f.chunks.push_back(pick(0, 2) ? pick(1, 9) : pick(10, 100));
    return f;
}

class Differential : public tallix::testing::EachLevel {};

TEST_P(Differential, ReaderAgainstReference) {
    // The seed is fixed and the generator local, so every level starts from the same state and a
    // failing iteration number can be reproduced.
    std::mt19937 rng(20240611);
    for (int iter = 0; iter < 20000; ++iter) {
        // The qualifier is needed because the variable being declared already hides the function
        // of the same name.
        const std::string_view label = scan::label(kEncodings[static_cast<std::size_t>(iter % 5)]);
        // Sometimes a mark, sometimes one that disagrees with the text.
        std::string bytes;
        std::string_view requested = label;
        // A quarter of the inputs come without a request, a quarter with a request and a drawn
        // mark, and the rest with the request alone. Without a request the bytes may be read in
        // another encoding than they were made for; the reference must then agree on the error
        // too.
        switch (rng() % 4) {
        case 0: requested = ""; break;
        case 1: bytes = kMarks[rng() % 6]; break;
        default: break;
        }
        bytes += randomInput(rng, label);
        const testing::Feed feed = randomFeed(rng);

        const reference::Decoded want = reference::read("in", bytes, requested);
        Source src(testing::reads(bytes, feed), "in", feed.capacity);
        std::vector<CodePoint> got;
        const ReadResult r = readInput(src, "in", *parseEncoding(requested), [&](CodePoint c) { got.push_back(c); });

        SCOPED_TRACE("iteration " + std::to_string(iter));
        ASSERT_EQ(scan::label(r.encoding), want.label);
        ASSERT_EQ(got, want.codePoints);
        ASSERT_EQ(r.status ? "" : r.status.error().text(), want.error);
    }
}

// Both UTF-8 paths against the reference, on inputs rich in ASCII runs.
TEST_P(Differential, Utf8PathsAgainstReference) {
    std::mt19937 rng(7);
    for (int iter = 0; iter < 20000; ++iter) {
        std::string bytes = randomInput(rng, "UTF-8");
        // The run of 0 to 69 letters may land inside a multi-byte sequence and break it, so this
        // yields new errors as well as long ASCII stretches.
        if (rng() % 2) bytes.insert(rng() % (bytes.size() + 1), std::string(rng() % 70, 'x'));
        const testing::Feed feed = randomFeed(rng);
        const reference::Decoded want = reference::decode("UTF-8", "in", bytes, 0);
        SCOPED_TRACE("iteration " + std::to_string(iter));
        // Both paths get the same bytes and the same feed, each through a source of its own, so a
        // difference can only come from the decoder.
        for (const bool fast : {true, false}) {
            Source src(testing::reads(bytes, feed), "in", feed.capacity);
            std::vector<CodePoint> got;
            auto sink = [&](CodePoint c) { got.push_back(c); };
            const Status s = fast ? readUtf8(src, "in", 0, sink) : readUtf8Scalar(src, "in", 0, sink);
            ASSERT_EQ(got, want.codePoints) << (fast ? "fast" : "scalar");
            ASSERT_EQ(s ? "" : s.error().text(), want.error) << (fast ? "fast" : "scalar");
        }
    }
}

// Both UTF-16 and UTF-32 paths against the reference.
TEST_P(Differential, WidePathsAgainstReference) {
    std::mt19937 rng(11);
    for (int iter = 0; iter < 20000; ++iter) {
        // Indexes 1 to 4 are the UTF-16 and UTF-32 encodings; index 0 is left out because this
        // test has no path for it.
        const std::string_view label = scan::label(kEncodings[static_cast<std::size_t>(1 + iter % 4)]);
        const ByteOrder order = label.ends_with("BE") ? ByteOrder::Big : ByteOrder::Little;
        const std::string bytes = randomInput(rng, label) + randomInput(rng, label);
        const testing::Feed feed = randomFeed(rng);
        const reference::Decoded want = reference::decode(label, "in", bytes, 0);
        SCOPED_TRACE("iteration " + std::to_string(iter));
        for (const bool fast : {true, false}) {
            Source src(testing::reads(bytes, feed), "in", feed.capacity);
            std::vector<CodePoint> got;
            auto sink = [&](CodePoint c) { got.push_back(c); };
            const bool wide16 = label.starts_with("UTF-16");
            const Status s =
                wide16 ? (fast ? readUtf16(src, "in", 0, order, sink) : readUtf16Scalar(src, "in", 0, order, sink))
                       : (fast ? readUtf32(src, "in", 0, order, sink) : readUtf32Scalar(src, "in", 0, order, sink));
            ASSERT_EQ(got, want.codePoints) << (fast ? "fast" : "scalar");
            ASSERT_EQ(s ? "" : s.error().text(), want.error) << (fast ? "fast" : "scalar");
        }
    }
}

TALLIX_EACH_LEVEL(Differential);

}  // namespace
}  // namespace tallix::scan
