// The nesting of bidi controls on a line: which embeddings, overrides and
// isolates a later control closes on their line, and which are still open
// when it ends (those are reported "still open at end of line"). Openers
// are known by the sequence number of their finding (0: none).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/code_point.hpp"

namespace tallix::check {

class BidiNesting {
public:
    static constexpr std::size_t kMaxDepth = 125;

    BidiNesting() { open_.reserve(kMaxDepth); }

    static bool isOpener(CodePoint c) {
        return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E || (c >= 0x2066 && c <= 0x2068);
    }
    // Whether an opener now is followed: deeper ones are ignored.
    bool room() const { return open_.size() < kMaxDepth; }
    bool empty() const { return open_.empty(); }

    // The bidi control c, whose finding is `seq`: openers open, PDF closes
    // the innermost embedding or override, PDI the innermost isolate and
    // everything inside it; `closed(seq)` for each one closed.
    template <class Closed>
    void step(CodePoint c, std::uint64_t seq, Closed closed) {
        if (isOpener(c)) {
            if (room()) open_.push_back({c >= 0x2066, seq});
        } else if (c == 0x202C) {
            if (!open_.empty() && !open_.back().isolate) {
                closed(open_.back().seq);
                open_.pop_back();
            }
        } else if (c == 0x2069) {
            const auto it = std::find_if(open_.rbegin(), open_.rend(), [](const Open& o) { return o.isolate; });
            if (it != open_.rend()) {
                const auto keep = static_cast<std::size_t>(open_.rend() - it) - 1;
                for (std::size_t i = keep; i < open_.size(); ++i) closed(open_[i].seq);
                open_.resize(keep);
            }
        }
    }

    // The line ends: `stillOpen(seq)` for each opener left open, in order.
    template <class StillOpen>
    void lineEnd(StillOpen stillOpen) {
        for (const Open& o : open_) stillOpen(o.seq);
        open_.clear();
    }

    void clear() { open_.clear(); }

private:
    struct Open {
        bool isolate;
        std::uint64_t seq;
    };
    std::vector<Open> open_;
};

}  // namespace tallix::check
