// Line-aligned pieces of a file and the ordered runner that works on them.
#include "parallel/pieces.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parallel/temp_file.hpp"

namespace tallix::parallel {
namespace {

std::string plan(const std::string& bytes, std::string_view encoding, std::uint64_t pieceSize) {
    TempFile file(bytes);
    const auto requested = encoding.empty() ? std::nullopt : *scan::parseEncoding(encoding);
    const std::optional<LinePlan> p = planLines(file.fd(), requested, bytes.size(), pieceSize);
    if (!p) return "none";
    std::string out;
    for (const Piece& piece : p->pieces) out += std::to_string(piece.begin) + "-" + std::to_string(piece.end) + " ";
    return out;
}

// Pieces begin only just after a line feed, as whole code units of the
// file's encoding, and together cover the file.
TEST(PlanLines, CutsJustAfterLineFeeds) {
    const std::string u16le("a\0\n\0b\0\n\0c\0\n\0d\0", 14);
    struct Case {
        const char* what;
        std::string bytes;
        std::string_view encoding;
        std::uint64_t pieceSize;
        std::string want;
    };
    const Case cases[] = {
        {"UTF-8, every line", "ab\ncd\nef\ngh", "", 2, "0-3 3-6 6-9 9-11 "},
        {"UTF-8, a long line makes a long piece", "abcdefg\nh\nij", "", 2, "0-8 8-12 "},
        {"UTF-8, no line feed", "abcdefgh", "", 2, "none"},
        {"UTF-8, too small", "a\nb", "", 2, "none"},
        {"UTF-16LE", u16le, "UTF-16LE", 4, "0-8 8-14 "},
        {"UTF-16LE, a 0A byte off the unit grid", std::string("x\0y\0\0\n\0\0\n\0b\0c\0d\0", 16), "UTF-16LE", 2,
         "0-10 10-16 "},
        {"UTF-16BE by its mark", std::string("\xFE\xFF\0a\0\n\0b\0\n\0c", 12), "", 4, "0-6 6-12 "},
        {"UTF-32LE", std::string("a\0\0\0\n\0\0\0b\0\0\0\n\0\0\0c\0\0\0", 20), "UTF-32LE", 4, "0-8 8-16 16-20 "},
    };
    for (const Case& c : cases) EXPECT_EQ(plan(c.bytes, c.encoding, c.pieceSize), c.want) << c.what;
}

// Whatever the threads, done() sees every piece in order after its work,
// never more than `ahead` pieces are worked on past the last one done, and
// after done() says stop nothing more is done.
TEST(RunInOrder, InOrderBoundedAndStoppable) {
    for (unsigned jobs : {1u, 2u, 4u}) {
        for (std::size_t ahead : {1u, 3u}) {
            for (std::size_t stopAt : {std::size_t{5}, std::size_t{1000}}) {
                constexpr std::size_t kPieces = 40;
                std::mutex m;
                std::vector<int> worked(kPieces, 0);
                std::vector<std::size_t> doneOrder;
                std::size_t doneCount = 0, maxAhead = 0;
                runInOrder(
                    kPieces, jobs, ahead,
                    [&](std::size_t k) {
                        std::lock_guard lock(m);
                        maxAhead = std::max(maxAhead, k + 1 - doneCount);
                        ++worked[k];
                    },
                    [&](std::size_t k) {
                        std::lock_guard lock(m);
                        EXPECT_EQ(worked[k], 1);
                        doneOrder.push_back(k);
                        ++doneCount;
                        return k != stopAt;
                    });
                const std::size_t last = std::min(stopAt, kPieces - 1);
                std::vector<std::size_t> want(last + 1);
                for (std::size_t k = 0; k <= last; ++k) want[k] = k;
                EXPECT_EQ(doneOrder, want) << jobs << " " << ahead;
                if (jobs > 1) {
                    EXPECT_LE(maxAhead, ahead) << jobs << " " << ahead;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tallix::parallel
