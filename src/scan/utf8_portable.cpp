// The UTF-8 bulk kernel without vector instructions, compiled on every
// platform: ASCII blocks eight bytes at a time, every other block through
// the shared scalar step.
#include <cstdint>
#include <cstring>

#include "scan/utf8_block.hpp"
#include "scan/utf8_bulk.hpp"

namespace tallix::scan::detail {

Bulk bulkPortable(const unsigned char* p, std::size_t n, CodePoint* out) {
    std::size_t i = 0, k = 0;
    while (n - i >= kBulkView) {
        std::uint64_t a, b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, p + i + 8, 8);
        if (((a | b) & 0x8080808080808080u) == 0) {
            for (std::size_t j = 0; j < kBulkBlock; ++j) out[k + j] = p[i + j];
            i += kBulkBlock;
            k += kBulkBlock;
            continue;
        }
        std::size_t bytes, count;
        if (!decodeBlockScalar(p + i, out + k, bytes, count)) return {i, k, true};
        i += bytes;
        k += count;
    }
    return {i, k, false};
}

}  // namespace tallix::scan::detail
