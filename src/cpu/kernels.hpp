// The one registry of CPU-specific kernels. A family is one function with an
// implementation per level it has; it uses the best one whose level is at
// most cpu::active(), chosen when the family is enrolled at start-up and
// again at every cpu::force. Calling it costs one load of a function
// pointer, so a family is a whole loop (a buffer, a run of blocks), never
// one code point.
//
// A family is added in the source file of its module that holds its
// kernels, and nowhere else:
//
//     using DecodeFn = Bulk (*)(const unsigned char*, std::size_t, CodePoint*);
//     constexpr cpu::Impl<DecodeFn> kDecodeImpls[] = {
//         {cpu::Level::Portable, decodePortable},  // always there
//     #if TALLIX_CPU_X86
//         {cpu::Level::Avx2, decodeAvx2},          // TALLIX_TARGET_AVX2 on it
//     #endif
//     };
//     cpu::Family<DecodeFn> decodeFamily("utf8-bulk", kDecodeImpls);
//     ... decodeFamily.get()(p, n, out) ...
//
// with tallix_cpu among the module's DEPS. A vector implementation takes the
// attribute of its level (below), never a flag for its whole file: inline
// code it shares with the portable one is then compiled for the baseline
// everywhere else. Families live at namespace scope and are not called
// before main.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "cpu/cpu.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TALLIX_CPU_X86 1
#define TALLIX_TARGET_SSE2 __attribute__((target("sse2")))
#define TALLIX_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#define TALLIX_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))
#else
#define TALLIX_CPU_X86 0
#endif

namespace tallix::cpu {

// One implementation of a family, for processors of `level` and up.
template <class Fn>
struct Impl {
    Level level;
    Fn fn;
};

class FamilyBase;

// Every family enrolled, in the order they were.
std::vector<const FamilyBase*> families();

namespace detail {
// Enrolls a family and chooses its implementation for the active level.
void enroll(FamilyBase& family);
// Chooses every family's implementation again.
void selectAll(Level cap);
}  // namespace detail

// What the registry and the tests see of a family.
class FamilyBase {
public:
    FamilyBase(const FamilyBase&) = delete;
    FamilyBase& operator=(const FamilyBase&) = delete;

    std::string_view name() const { return name_; }
    // Whether it has an implementation of that level.
    bool has(Level level) const { return ((levels_ >> static_cast<unsigned>(level)) & 1u) != 0; }
    // The level of the implementation in use.
    Level chosen() const { return chosen_.load(std::memory_order_relaxed); }

protected:
    // Chooses the implementation for `cap`: false when there is none.
    using Select = bool (*)(FamilyBase& family, Level cap);

    FamilyBase(std::string_view name, unsigned levels, Select select) : name_(name), levels_(levels), select_(select) {}
    ~FamilyBase() = default;

    std::atomic<Level> chosen_{Level::Portable};

private:
    friend void detail::enroll(FamilyBase& family);
    friend void detail::selectAll(Level cap);
    friend std::vector<const FamilyBase*> families();

    std::string_view name_;
    unsigned levels_;
    Select select_;
    FamilyBase* next_ = nullptr;
};

template <class Fn>
class Family : public FamilyBase {
public:
    // `impls` lives as long as the program, one per level, Portable among
    // them.
    template <std::size_t N>
    Family(std::string_view name, const Impl<Fn> (&impls)[N])
        : FamilyBase(name, levelsOf(impls), &Family::choose), impls_(impls) {
        detail::enroll(*this);
    }

    // The implementation in use.
    Fn get() const { return fn_.load(std::memory_order_relaxed); }

private:
    static unsigned levelsOf(std::span<const Impl<Fn>> impls) {
        unsigned levels = 0;
        for (const Impl<Fn>& impl : impls) levels |= 1u << static_cast<unsigned>(impl.level);
        return levels;
    }

    static bool choose(FamilyBase& base, Level cap) {
        auto& self = static_cast<Family&>(base);
        const Impl<Fn>* best = nullptr;
        for (const Impl<Fn>& impl : self.impls_) {
            if (impl.level <= cap && supports(impl.level) && (best == nullptr || impl.level > best->level)) {
                best = &impl;
            }
        }
        if (best == nullptr) return false;
        self.fn_.store(best->fn, std::memory_order_relaxed);
        self.chosen_.store(best->level, std::memory_order_relaxed);
        return true;
    }

    std::span<const Impl<Fn>> impls_;
    std::atomic<Fn> fn_{nullptr};
};

}  // namespace tallix::cpu
