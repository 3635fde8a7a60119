// The place of a decoding error kept from UTF-8 bytes, held to the same
// place kept one code point at a time: texts of line feeds, carriage
// returns (CR LF pairs split between runs among them), NULs and multi-byte
// characters, cut into runs at random.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pipeline/settle.hpp"

namespace tallix::pipeline {
namespace {

TEST(Whereabouts, Utf8RunsAsCodePoints) {
    struct Piece {
        const char* bytes;
        CodePoint c;  // below U+000E, else 0x100 for "none of those"
    };
    const Piece pieces[] = {
        {"a", 0x100}, {"\xC3\xA9", 0x100}, {"\xE4\xB8\x80", 0x100}, {"\xF0\x9F\x98\x80", 0x100}, {"\n", '\n'},
        {"\r", '\r'}, {"\t", 0x100}};
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::vector<std::size_t> starts;  // of each code point
        Whereabouts want;
        const std::size_t count = rng() % 60;
        for (std::size_t i = 0; i < count; ++i) {
            const bool nul = round % 10 == 0 && rng() % 20 == 0;
            const Piece& piece = pieces[rng() % std::size(pieces)];
            starts.push_back(text.size());
            if (nul) {
                text += '\0';
                want.note(0, i);
            } else {
                text += piece.bytes;
                if (piece.c < 0x0E) want.note(piece.c, i);
            }
        }
        starts.push_back(text.size());
        Whereabouts got;
        std::size_t i = 0;
        while (i < count) {
            const std::size_t n = std::min<std::size_t>(count - i, 1 + rng() % 12);
            const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + starts[i];
            got.noteUtf8(p, starts[i + n] - starts[i], i, n);
            i += n;
        }
        const Stop a = got.at(count), b = want.at(count);
        ASSERT_EQ(a.line, b.line) << "round " << round;
        ASSERT_EQ(a.column, b.column) << "round " << round;
        ASSERT_EQ(a.nuls, b.nuls) << "round " << round;
    }
}

}  // namespace
}  // namespace tallix::pipeline
