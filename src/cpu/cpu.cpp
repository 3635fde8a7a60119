/*
 * Works out once which instruction-set levels the processor runs, then keeps the one level that
 * kernels are chosen by. The supported list and the active level are function-local statics, built
 * at first use, so a family enrolled during static initialization finds them ready. The list and
 * TALLIX_ISA together give the starting level; force replaces it and has every family choose
 * again.
 */
#include "cpu/cpu.hpp"

#include <algorithm>
#include <cstdlib>

#include "cpu/kernels.hpp"

namespace tallix::cpu {

namespace {

bool detect(Level level) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    switch (level) {
    case Level::Portable: return true;
    case Level::Sse2: return __builtin_cpu_supports("sse2");
    // Asking for the level below as well keeps the supported list free of gaps.
    case Level::Avx2: return detect(Level::Sse2) && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case Level::Avx512:
        return detect(Level::Avx2) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return level == Level::Portable;
#endif
}

const std::vector<Level>& supported() {
    static const std::vector<Level> levels = [] {
        std::vector<Level> out;
        for (const Level level : kLevels) {
            if (detect(level)) out.push_back(level);
        }
        return out;
    }();
    return levels;
}

// Handed out by reference so that force can overwrite it.
Level& activeLevel() {
    static Level level = capLevel(supported(), isaSetting().level);
    return level;
}

}  // namespace

std::string_view levelName(Level level) {
    switch (level) {
    case Level::Portable: return "portable";
    case Level::Sse2: return "sse2";
    case Level::Avx2: return "avx2";
    case Level::Avx512: return "avx512";
    }
    return {};
}

std::optional<Level> parseLevel(std::string_view name) {
    for (const Level level : kLevels) {
        if (levelName(level) == name) return level;
    }
    return std::nullopt;
}

bool supports(Level level) {
    for (const Level s : supported()) {
        if (s == level) return true;
    }
    return false;
}

std::vector<Level> supportedLevels() { return supported(); }

Level active() { return activeLevel(); }

void force(Level level) {
    // Capped by the processor alone, so this may go above what TALLIX_ISA allowed.
    activeLevel() = capLevel(supported(), level);
    detail::selectAll(activeLevel());
}

IsaSetting parseIsaSetting(const char* value) {
    // getenv gives null for an unset variable, and no string may be built from null.
    if (value == nullptr) return {};
    return {value, parseLevel(value)};
}

const IsaSetting& isaSetting() {
    static const IsaSetting setting = parseIsaSetting(std::getenv("TALLIX_ISA"));
    return setting;
}

Level capLevel(std::span<const Level> supported, std::optional<Level> cap) {
    // Portable is the floor, even for an empty list.
    Level best = Level::Portable;
    for (const Level level : supported) {
        if (!cap || level <= *cap) best = std::max(best, level);
    }
    return best;
}

}  // namespace tallix::cpu
