// What takes the code points of the inputs a pipeline reads: the tallies,
// the measures, the check and the inventory each implement one consumer.
// Code points come in runs (a decoder's bulk stretches, ASCII stretches as
// bytes, single code points gathered), so a consumer costs one call per run,
// never one per code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/code_point.hpp"
#include "base/error.hpp"
#include "pipeline/settle.hpp"
#include "scan/encoding.hpp"
#include "scan/reader.hpp"

namespace tallix::pipeline {

// The start of an input, or of a piece of one.
struct Begin {
    enum class Kind : std::uint8_t {
        Input,  // an input, whose code points follow
        Split,  // an input read in pieces: pieces begin, or parts are followed
        Piece,  // a piece of the input begun as Split, after what was taken so far
    };
    std::string_view name;
    scan::Encoding encoding = scan::Encoding::Utf8;  // settled: the mark's, else the requested one, else UTF-8
    unsigned unitWidth = 1;                          // bytes of its code unit: 1, 2 or 4 (scan::unitWidth)
    std::uint64_t start = 0;                         // the byte offset of the first code point
    Kind kind = Kind::Input;
    // The line (from 1) and code point index of the first code point: an
    // input's start, or, for a part begun on a piece with
    // Request::placePieces, where that piece begins.
    std::uint64_t line = 1;
    std::uint64_t index = 0;
    // With Request::prescan, an input (or a Split) that is a regular UTF-8
    // file was read through once before: `wellFormed` when it was well-formed
    // then, `nulEarly` when a NUL was among its first Request::nulWindow
    // bytes. Both false for every other input.
    bool wellFormed = false;
    bool nulEarly = false;
};

class Consumer {
public:
    virtual ~Consumer() = default;

    // An input, or a piece of one, begins.
    virtual void begin(const Begin& input) = 0;
    // Its next code points.
    virtual void codePoints(const CodePoint* p, std::size_t n) = 0;
    // Its next code points, all ASCII, one per byte.
    virtual void ascii(const unsigned char* p, std::size_t n) = 0;
    // Its next code points p[0..n), decoded from the well-formed UTF-8
    // bytes[0..size) (whole characters), both given: a consumer that writes
    // UTF-8 may copy the bytes. Taken as the code points unless overridden.
    virtual void utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) {
        (void)bytes;
        (void)size;
        codePoints(p, n);
    }
    // Whether, for the input begun, utf8 needs the bytes alone: it is then
    // called with p null (n still the count of code points). Asked as
    // decoding starts.
    virtual bool bytesSuffice() const { return false; }
    // Where the input stands after the code points taken: the line and
    // column of the next one (for placing a decoding error), and the NULs and
    // code points of the whole input so far.
    virtual Stop where() const = 0;
    // The input has ended with `read` (its decoding and warnings settled)
    // after `bytes` bytes, its mark included (0 when it was read by
    // readFile); answers its final status, which --keep-going may leave out.
    virtual Status end(Status read, std::uint64_t bytes) = 0;

    // A consumer whose work does not depend on the order of the code points
    // may read a named file itself (in chunks on several threads, begun as
    // it sees fit) and answer how decoding ended; nullopt leaves the file to
    // the pipeline.
    virtual std::optional<scan::ReadResult> readFile(int fd, const std::string& name) {
        (void)fd;
        (void)name;
        return std::nullopt;
    }

    // A consumer of its own kind that takes an input read ahead of its turn,
    // or a piece of a large one, on another thread; null when this consumer
    // reads on its own thread only. A part is begun, fed, asked where() and
    // ended as an input is, and then followed.
    virtual std::unique_ptr<Consumer> fork() { return nullptr; }
    // Whether a part kept all it took (one may give up holding too much:
    // its input or piece is then read again at its turn).
    virtual bool kept() const { return true; }
    // Takes what `part` took, at its turn, on the thread that begins inputs:
    // after begin(Input) a whole input, after begin(Split) the next piece.
    virtual void follow(Consumer& part) { (void)part; }

    // Once set, no more is read, and the run ends with this status (a reader
    // of the output went away, or the output failed).
    virtual std::optional<Status> halted() const { return std::nullopt; }
};

}  // namespace tallix::pipeline
