#include "ucd/segment.hpp"

namespace tallix::ucd::segment {

// Block by block through plain pointers: few steps of constant evaluation
// a code point (clang stops at a million).
constexpr std::array<std::uint8_t, kKindBmpSize> kKindBmp = [] {
    constexpr std::uint32_t kBlock = 1u << tables::kShift;
    std::array<std::uint8_t, kKindBmpSize> kinds{};
    std::uint8_t* out = kinds.data();
    for (std::uint32_t b = 0; b < kKindBmpSize / kBlock; ++b) {
        const std::uint8_t* from = tables::kStage2 + (std::uint32_t{tables::kStage1[b]} << tables::kShift);
        for (std::uint32_t k = 0; k < kBlock; ++k) *out++ = from[k];
    }
    return kinds;
}();

}  // namespace tallix::ucd::segment
