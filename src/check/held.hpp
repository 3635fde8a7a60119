// Findings kept back until it is known whether their input is reported
// (with --keep-going, an input that fails part-way is left out whole). The
// first kInMemory are kept in memory and the rest in an unnamed temporary
// file, so that memory stays bounded however much one input finds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "check/checker.hpp"

namespace tallix::check {

class HeldFindings final : public FindingSink {
public:
    static constexpr std::size_t kInMemory = 4096;

    HeldFindings() = default;
    ~HeldFindings() override;
    HeldFindings(const HeldFindings&) = delete;
    HeldFindings& operator=(const HeldFindings&) = delete;

    void finding(const Finding& f) override;

    // Hands every finding held to `to`, in the order they came, and forgets
    // them; fails when the temporary file could not be written or read.
    Status replay(FindingSink& to);
    // Forgets them.
    void clear();

private:
    std::vector<Finding> memory_;
    std::FILE* spill_ = nullptr;  // created at the first finding beyond kInMemory
    std::uint64_t spilled_ = 0;
    std::string error_;   // the first failure of the temporary file
    std::string record_;  // one finding's bytes on their way to or from the file
};

}  // namespace tallix::check
