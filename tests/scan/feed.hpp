// Sources over fixed bytes for the tests: reads of chosen sizes, optional
// interruptions, and an optional failure once the bytes are used up.
#pragma once

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scan/source.hpp"

namespace tallix::scan::testing {

// How a test input reaches the decoder.
struct Feed {
    const char* what;
    std::vector<std::size_t> chunks;  // read sizes, cycled
    std::size_t capacity = Source::kDefaultCapacity;
    bool interrupt = false;  // every other read fails with EINTR first
};

inline const std::vector<Feed>& feeds() {
    static const std::vector<Feed> all{
        {"whole", {~std::size_t{0}}},
        {"one byte per read", {1}},
        {"odd reads", {3, 5, 7, 2, 1, 11}},
        {"buffer of 4", {~std::size_t{0}}, 4},
        {"buffer of 5, odd reads", {2, 3}, 5},
        {"buffer of 7", {~std::size_t{0}}, 7},
        {"buffer of 17", {~std::size_t{0}}, 17},
        {"interrupted", {2, 9}, Source::kDefaultCapacity, true},
    };
    return all;
}

// A read function over `bytes`; after them it answers the end of the input,
// or fails with `failErrno` when that is not 0.
inline Source::ReadFn reads(std::string bytes, const Feed& feed, int failErrno = 0) {
    struct State {
        std::string bytes;
        std::vector<std::size_t> chunks;
        std::size_t pos = 0, call = 0;
        bool interrupt = false, interruptNext = false;
        int failErrno = 0;
    };
    auto st = std::make_shared<State>();
    st->bytes = std::move(bytes);
    st->chunks = feed.chunks;
    st->interrupt = feed.interrupt;
    st->failErrno = failErrno;
    return [st](void* buf, std::size_t n) -> ssize_t {
        if (st->interrupt && (st->interruptNext = !st->interruptNext)) {
            errno = EINTR;
            return -1;
        }
        if (st->pos == st->bytes.size()) {
            if (st->failErrno == 0) return 0;
            errno = st->failErrno;
            return -1;
        }
        const std::size_t chunk = st->chunks[st->call++ % st->chunks.size()];
        const std::size_t k = std::min({n, chunk, st->bytes.size() - st->pos});
        std::memcpy(buf, st->bytes.data() + st->pos, k);
        st->pos += k;
        return static_cast<ssize_t>(k);
    };
}

}  // namespace tallix::scan::testing
