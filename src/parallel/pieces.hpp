// Work that follows lines, on several threads: a regular file cut into
// pieces that each begin at a line start, decoded piece by piece, and the
// pieces' results taken in input order as soon as they are ready. Work whose
// state starts afresh at every line end (the character check, the measures)
// gets exactly the answers of one thread reading the file from its first
// byte, once the positions of each piece are moved on by those before it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/decode.hpp"
#include "scan/encoding.hpp"
#include "scan/reader.hpp"
#include "scan/source.hpp"

namespace tallix::parallel {

// Reads p[0..n) at `offset`; false on a failed or short read.
bool readAt(int fd, unsigned char* p, std::size_t n, std::uint64_t offset);

// The encoding a whole file is decoded with, and where its text begins
// after the byte-order mark, as scan::readInput settles them.
struct Layout {
    scan::Encoding encoding = scan::Encoding::Utf8;
    std::uint64_t start = 0;
};
std::optional<Layout> layoutOf(int fd, std::optional<scan::Encoding> requested, std::uint64_t size);

struct Piece {
    std::uint64_t begin = 0, end = 0;  // bytes of the file
};

struct LinePlan {
    Layout layout;
    // In order, from the file's first byte (the first piece holds the
    // byte-order mark) to the size it had when planned.
    std::vector<Piece> pieces;
};

// Cuts the regular file open on `fd`, `size` bytes long, into pieces of
// about `pieceSize` bytes, each beginning just after a line feed of the
// file's encoding (a line longer than that makes a longer piece). nullopt
// when there would be a single piece, or a read fails: read it as a stream.
std::optional<LinePlan> planLines(int fd, std::optional<scan::Encoding> requested, std::uint64_t size,
                                  std::uint64_t pieceSize);

// Where a piece's text begins: its line (from 1) and the code points before
// it.
struct PiecePlace {
    std::uint64_t line = 1;
    std::uint64_t index = 0;
};

// The place of every piece of a plan in UTF-8, counted from the bytes
// before it as decoding well-formed text would count them (LF, CR LF and a
// lone CR end a line); a piece after ill-formed text is never taken, so its
// place does not matter. nullopt when the plan is in another encoding or a
// read fails.
std::optional<std::vector<PiecePlace>> placesOf(int fd, const LinePlan& plan);

// A source over one piece of the file by positioned reads (`path` names the
// file in read errors). It answers the end early once `stop` is set, and
// sets `shrank` when the file ends before the piece does.
scan::Source pieceSource(int fd, const std::string& path, Piece piece, const std::atomic<bool>& stop, bool& shrank);

// Decodes piece k of the plan from `src` (a source over exactly that piece,
// or over the file from the piece's first byte on): the first piece as
// scan::readInput does, byte-order mark and all, the others in the plan's
// encoding with offsets counted from the file's first byte.
template <class Sink>
scan::ReadResult decodePiece(const LinePlan& plan, std::size_t k, scan::Source& src, std::string_view name,
                             std::optional<scan::Encoding> requested, Sink& sink) {
    if (k == 0) return scan::readInput(src, name, requested, sink);
    scan::ReadResult result;
    result.encoding = plan.layout.encoding;
    result.status =
        scan::decodeAs(plan.layout.encoding, src, name, static_cast<std::int64_t>(plan.pieces[k].begin), sink);
    return result;
}

// Runs work(k) for each k in [0, n) on up to `jobs` threads (this one among
// them), and done(k) on this thread for k = 0, 1, ... in order, each once
// work(k) has returned. At most `ahead` pieces are worked on beyond the last
// one done, which bounds what their results hold. When done answers false,
// no more work starts and done is not called again.
void runInOrder(std::size_t n, unsigned jobs, std::size_t ahead, const std::function<void(std::size_t)>& work,
                const std::function<bool(std::size_t)>& done);

}  // namespace tallix::parallel
