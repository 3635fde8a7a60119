// The processor's instruction sets as levels, and the one level every kernel
// family is chosen by (families: cpu/kernels.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallix::cpu {

// Each level holds the ones below it. Sse2 is the x86-64 baseline; Avx2 is
// AVX2 with POPCNT; Avx512 is AVX-512F with AVX-512BW.
enum class Level : std::uint8_t { Portable, Sse2, Avx2, Avx512 };

inline constexpr Level kLevels[] = {Level::Portable, Level::Sse2, Level::Avx2, Level::Avx512};

// "portable", "sse2", "avx2", "avx512".
std::string_view levelName(Level level);
// The level of one of those names, exactly as written.
std::optional<Level> parseLevel(std::string_view name);

// Whether this processor (and its system) runs code of that level.
bool supports(Level level);
// The levels it runs, ascending; Portable always first.
std::vector<Level> supportedLevels();

// The level kernels are chosen by: the best supported, capped by the
// environment variable TALLIX_ISA when it names a level. Settled at first
// use.
Level active();

// From now on kernels of at most this level (the best supported one at or
// below it), every family chosen again. For tests and benchmarks: no kernel
// may be running meanwhile.
void force(Level level);

// The environment variable TALLIX_ISA as read at start-up.
struct IsaSetting {
    std::string value;           // as set; empty when unset
    std::optional<Level> level;  // the level it names, if any

    // Set to something that names no level: the caller should say so.
    bool unknown() const { return !value.empty() && !level; }
};
IsaSetting parseIsaSetting(const char* value);
const IsaSetting& isaSetting();

// The best of `supported` (ascending, Portable first) at or below `cap`.
Level capLevel(std::span<const Level> supported, std::optional<Level> cap);

}  // namespace tallix::cpu
