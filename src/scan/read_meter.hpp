// How many input bytes the process has read so far, for a progress display
// that watches from another thread. Readers add what each read brought in;
// one relaxed addition per read costs nothing next to the read itself.
#pragma once

#include <atomic>
#include <cstdint>

namespace tallix::scan {

inline std::atomic<std::uint64_t> gBytesRead{0};

inline void countRead(std::uint64_t n) { gBytesRead.fetch_add(n, std::memory_order_relaxed); }
inline std::uint64_t bytesRead() { return gBytesRead.load(std::memory_order_relaxed); }

}  // namespace tallix::scan
