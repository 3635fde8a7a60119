// A regular file read through once before its code points are handed on,
// for a consumer that would otherwise hold back what it finds until the
// file has been read in full (the check, which leaves out a file that turns
// out not to be text): one that is known well-formed beforehand needs no
// holding. Only UTF-8 is read through; its validation without decoding runs
// at several GB/s.
#pragma once

#include <cstdint>
#include <optional>

#include "scan/encoding.hpp"

namespace tallix::pipeline {

struct Prescan {
    bool wellFormed = false;  // every byte after the mark is well-formed UTF-8
    bool nulEarly = false;    // a NUL is among the first `nulWindow` bytes
};

// Reads the file open on `fd` from its first byte to the size it has now
// (with pread: the file offset stays where it is), on up to `jobs` threads
// when it is large. nullopt when its encoding, settled by its mark or else
// `requested`, is not UTF-8. A read that fails leaves it not well-formed:
// the reading proper meets the failure again and reports it.
std::optional<Prescan> prescanFile(int fd, std::optional<scan::Encoding> requested, std::uint64_t nulWindow,
                                   unsigned jobs = 1);

}  // namespace tallix::pipeline
