// Tests run once per instruction-set level this machine has, every kernel
// family forced to it, so that the portable kernels run here too:
//
//     class Suite : public testing::EachLevel {};
//     TEST_P(Suite, Name) { ... }
//     TALLIX_EACH_LEVEL(Suite);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cpu/cpu.hpp"
#include "cpu/kernels.hpp"

namespace tallix::cpu {
// Levels show by name in test names and messages.
inline void PrintTo(Level level, std::ostream* out) { *out << levelName(level); }
}  // namespace tallix::cpu

namespace tallix::testing {

class EachLevel : public ::testing::TestWithParam<cpu::Level> {
protected:
    void SetUp() override {
        before_ = cpu::active();
        cpu::force(GetParam());
        ASSERT_EQ(cpu::active(), GetParam());
        // Every family enrolled runs its best kernel at this level.
        for (const cpu::FamilyBase* family : cpu::families()) {
            cpu::Level want = cpu::Level::Portable;
            for (const cpu::Level level : cpu::supportedLevels()) {
                if (family->has(level) && level <= GetParam()) want = level;
            }
            ASSERT_EQ(cpu::levelName(family->chosen()), cpu::levelName(want)) << family->name();
        }
    }
    void TearDown() override { cpu::force(before_); }

private:
    cpu::Level before_ = cpu::Level::Portable;
};

inline std::string levelTestName(const ::testing::TestParamInfo<cpu::Level>& info) {
    return std::string(cpu::levelName(info.param));
}

}  // namespace tallix::testing

#define TALLIX_EACH_LEVEL(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Levels, Suite, ::testing::ValuesIn(::tallix::cpu::supportedLevels()), \
                             ::tallix::testing::levelTestName)
