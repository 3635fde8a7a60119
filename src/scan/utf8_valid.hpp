// Whether a stream of bytes is well-formed UTF-8: one answer for the whole
// stream, handed on in chunks of any size, at memory speed. For reading a
// file through before it is decoded (the decoders, which also place an
// error, are the way to learn where and why).
#pragma once

#include <cstddef>

namespace tallix::scan {

class Utf8Validator {
public:
    // Takes the next bytes of the stream; false once it is known to be
    // ill-formed (what follows is then not looked at).
    bool feed(const unsigned char* p, std::size_t n);
    // Whether the stream, ended here, was well-formed: every sequence whole.
    bool finish() const { return !bad_ && heldSize_ == 0; }

private:
    unsigned char held_[4] = {};  // a sequence begun at the end of a chunk
    std::size_t heldSize_ = 0;
    bool bad_ = false;
};

namespace detail {

// Whether p[0..n), which starts a sequence, is well-formed, but for a
// sequence its last bytes begin and do not end; `taken` is where that
// sequence starts (n when there is none). The family "utf8-check":
// portable, AVX2.
bool validPrefix(const unsigned char* p, std::size_t n, std::size_t& taken);

}  // namespace detail
}  // namespace tallix::scan
