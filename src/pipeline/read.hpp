// The one road every input takes: opened in command-line order (standard
// input when there are no names), its byte-order mark and encoding settled,
// decoded into a consumer; small regular files read ahead on other threads
// and large ones in line-aligned pieces, each taken in input order; failures
// placed at their line and column and, with --keep-going, left out.
// Warnings and failures come back through the hooks, in input order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "pipeline/consumer.hpp"
#include "pipeline/settle.hpp"
#include "scan/encoding.hpp"

namespace tallix::pipeline {

struct Request {
    int stdinFd = 0;
    std::vector<std::string> names;  // none: standard input, unless `none`
    bool none = false;               // an empty list was given: read nothing
    std::optional<scan::Encoding> encoding;
    unsigned jobs = 1;
    bool keepGoing = false;  // leave out failed inputs instead of stopping
    // Regular files smaller than this are read ahead of their turn on the
    // run's threads (0: never).
    std::uint64_t aheadBelow = 0;
    // Larger regular files are read in pieces of about this many bytes,
    // each beginning at a line start (0: never); a piece longer than
    // `pieceHeld` (a very long line) is read at its turn.
    std::uint64_t pieceSize = 0;
    std::uint64_t pieceHeld = 0;
    // A part read ahead on a piece is told where the piece begins (its
    // line and code point index, counted in the bytes before it), for
    // consumers whose output names places in the whole input. Only UTF-8
    // files are then read in pieces.
    bool placePieces = false;
    // A regular file in UTF-8, read at its turn, is read through once
    // before its code points are handed on (Begin::wellFormed, nulEarly),
    // looking for a NUL in its first `nulWindow` bytes.
    bool prescan = false;
    std::uint64_t nulWindow = 0;
};

struct Hooks {
    // An input is about to be read, at its turn.
    std::function<void(std::string_view name)> reading;
    // A warning about an input read in full.
    std::function<void(const Diagnostic& warning)> told;
    // With keepGoing, an input that could not be opened, read or decoded.
    std::function<void(const Error& error)> failed;
};

struct Outcome {
    Status status;               // the failure that ended the run, if any
    std::uint64_t failures = 0;  // inputs left out with keepGoing
};

Outcome readInputs(const Request& request, Consumer& consumer, const Hooks& hooks);

}  // namespace tallix::pipeline
