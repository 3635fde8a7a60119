// The bulk stage of the fast UTF-8 decoder: long stretches of well-formed
// text validated and decoded 16 bytes at a time into an array of code
// points. Whatever it does not take (a block with an error, the last bytes
// of a buffer) is left to the one-code-point path, which also reports
// errors at their exact offsets.
#pragma once

#include <cstddef>

#include "base/code_point.hpp"

namespace tallix::scan::detail {

// Bytes in view for each 16-byte block: three more for the ends of sequences
// that begin in its last three bytes.
inline constexpr std::size_t kBulkBlock = 16;
inline constexpr std::size_t kBulkView = 19;

struct Bulk {
    std::size_t bytes;  // taken from the front of the input
    std::size_t count;  // code points written
    bool stuck;         // stopped at a block in which the input is ill-formed
};

// Decodes whole blocks from the front of p[0..n), which starts a sequence,
// while they are well-formed, stopping when fewer than kBulkView bytes
// remain. A block is taken with every sequence that starts in it, so `bytes`
// may end up to three bytes past a block. When `stuck`, a sequence starting
// in the block at `bytes` is ill-formed. `out` has room for n + kBulkBlock
// code points. The kernel is the family "utf8-bulk" of the CPU registry:
// portable, SSE2, AVX2.
Bulk decodeBulk(const unsigned char* p, std::size_t n, CodePoint* out);

// Takes what decodeBulk would, stopping at a block with an error likewise,
// without writing the code points: for sinks that only need the bytes. The
// family "utf8-validate": portable (the decoder's kernel), AVX2.
Bulk validateBulk(const unsigned char* p, std::size_t n);

// Bytes bulk-decoded (or validated) per step of the fast UTF-8 decoder.
inline constexpr std::size_t kBulkPiece = 4096;

// The kernel without vector instructions.
Bulk bulkPortable(const unsigned char* p, std::size_t n, CodePoint* out);

}  // namespace tallix::scan::detail
