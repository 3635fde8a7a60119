// The bulk stage of the fast UTF-8 decoder: long stretches of one-, two- and
// three-byte sequences (ASCII, Latin, Greek, Cyrillic, CJK, ...) validated
// and decoded 16 bytes at a time into an array of code points. Whatever it
// does not take (four-byte sequences, every error, the last bytes of a
// buffer) is left to the one-code-point path, which also reports errors at
// their exact offsets.
#pragma once

#include <cstddef>
#include <span>

#include "base/error.hpp"

namespace tallix::scan::detail {

// Bytes in view for each 16-byte block: two more for the ends of sequences
// that begin in its last two bytes.
inline constexpr std::size_t kBulkBlock = 16;
inline constexpr std::size_t kBulkView = 18;

struct Bulk {
    std::size_t bytes;  // taken from the front of the input
    std::size_t count;  // code points written
    bool stuck;         // stopped at a block the one-code-point path must take
};

// Decodes whole blocks from the front of p[0..n) while they are well-formed
// and free of four-byte sequences, stopping when fewer than kBulkView bytes
// remain. `out` has room for n + kBulkBlock code points.
Bulk decodeBulk(const unsigned char* p, std::size_t n, CodePoint* out);

// The implementations of decodeBulk this machine can run, fastest first;
// decodeBulk uses the first. Tests run them all.
struct BulkKernel {
    const char* name;
    Bulk (*decode)(const unsigned char* p, std::size_t n, CodePoint* out);
};
std::span<const BulkKernel> bulkKernels();

}  // namespace tallix::scan::detail
