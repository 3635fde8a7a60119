// Decoding one input into the run's counts: a stream on this thread, a large
// regular file in chunks on several threads. The results are exactly those
// of one thread reading the input from its first byte to its last: the same
// counts, the same kept sequence, and the first error in input order with
// its offset and message, even when a later chunk failed first.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "parallel/tally.hpp"
#include "scan/counts.hpp"
#include "scan/encoding.hpp"
#include "scan/reader.hpp"
#include "scan/sequence.hpp"
#include "scan/source.hpp"

namespace tallix::parallel {

// Work that takes an input's code points in order and whose state starts
// afresh after every line feed (the measures). A split file gives each of
// its pieces, cut at line starts, a follower of its own.
class Follower {
public:
    virtual ~Follower() = default;
    // The next code points of the piece.
    virtual void take(const CodePoint* p, std::size_t n) = 0;
    // The next code points of the piece, all ASCII, one per byte.
    virtual void takeAscii(const unsigned char* p, std::size_t n) = 0;
    // The piece, `bytes` long, has been read in full.
    virtual void finish(std::uint64_t bytes) = 0;
};

struct Following {
    std::function<std::unique_ptr<Follower>()> make;
    // The followers of a file read in full, in input order.
    std::function<void(Follower&)> done;
};

// Where the code points of one input go.
struct Destination {
    scan::CodePointCounts& counts;
    scan::CodePointSequence* sequence = nullptr;  // kept only when set
    // Told of each code point below U+000E with its index in the input, in
    // input order, when the input is read on one thread.
    Note note;
    // Told instead, when the input was decoded in chunks, how many NULs fell
    // at indexes 0, 1, 2 and 3 modulo 4.
    std::function<void(const std::array<std::uint64_t, 4>& nuls)> nuls;
    std::uint64_t decoded = 0;  // code points, filled in
    // When set, the code points also go to followers, which are handed to
    // following->done once the whole input has been read without a fault.
    const Following* following = nullptr;
};

// How a file may be split: threads at most, and the least size of a chunk
// (the file is decoded on one thread unless it has two chunks' worth).
struct Split {
    unsigned jobs = 1;
    std::uint64_t minChunk = std::uint64_t{1} << 20;
};

// The CPUs this process may run on; at least 1.
unsigned availableCpus();

// Decodes the source from its first byte on this thread, as scan::readInput
// does, into `to`.
scan::ReadResult decodeStream(scan::Source& src, std::string_view name, std::optional<scan::Encoding> requested,
                              Destination& to);

// Decodes the file open on `fd` (`path` names it in read errors, `name` in
// messages) into `to`. A regular file of at least two chunks is split at
// boundaries valid for its encoding and decoded on up to split.jobs threads;
// anything else is read as a stream. When a chunk fails, or the file turns
// out shorter than it was, the file is read again on one thread: errors and
// changed files get exactly the answer of one thread reading them in order.
// Bytes added to a split file after it was opened are not read.
scan::ReadResult decodeFile(int fd, const std::string& path, std::string_view name,
                            std::optional<scan::Encoding> requested, const Split& split, Destination& to);

}  // namespace tallix::parallel
