// The bytes each code point took in a multibyte legacy encoding, for byte
// offsets in the file of what was decoded from it: the length iconv gives
// the code point written back in that encoding, found once per code point
// and kept. Shared by every thread reading the run's inputs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/code_point.hpp"
#include "scan/encoding.hpp"

namespace tallix::scan {

class LegacyLengths {
public:
    explicit LegacyLengths(std::string iconvName);
    LegacyLengths(const LegacyLengths&) = delete;
    LegacyLengths& operator=(const LegacyLengths&) = delete;

    // The bytes of c beyond the first; c is a decoded code point.
    unsigned extra(CodePoint c) {
        const std::uint8_t known = known_[static_cast<std::uint32_t>(c)].load(std::memory_order_relaxed);
        return (known != 0 ? known : measure(c)) - 1u;
    }

private:
    unsigned measure(CodePoint c);

    std::string iconvName_;
    std::mutex lock_;
    std::unique_ptr<std::atomic<std::uint8_t>[]> known_;  // the length, 0 while not known
};

// The lengths of a multibyte legacy encoding; nullptr for the UTF encodings
// and single-byte ones, whose offsets follow from the code points.
LegacyLengths* legacyLengths(Encoding e);

}  // namespace tallix::scan
