// One finding of the check: a code point, its class, why, and where.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/code_point.hpp"
#include "check/classes.hpp"
#include "check/cursor.hpp"

namespace tallix::check {

enum class Reason : std::uint8_t {
    None,
    StillOpen,
    Confusable,
    MixedScript,
    NoSequence,
    Blank,
    NotNfc,
    NfcCut,
    ReadsAs,
    NotAscii
};

struct Finding {
    CodePoint cp = 0;
    Class cls = Class::Bidi;
    Reason reason = Reason::None;
    std::string_view skeleton;  // the look-alike, for Reason::Confusable and Reason::ReadsAs
    Position pos;
    // The line cut around the finding, flagged and unprintable characters as
    // <U+XXXX> (only when contexts are asked for), and the display column of
    // the finding in it (0-based); tabs stay tabs.
    std::string context;
    std::string caretPad;  // spaces and tabs up to the finding
    // A hash of the text of its line around it (what a baseline matches
    // on; only when line hashes are asked for): FNV-1a over the UTF-8 of the
    // code points of the line cut, without its marks and escapes.
    std::uint64_t lineHash = 0;
};

// The short reason shown after the name, or "".
std::string reasonText(const Finding& f);

// FNV-1a, 64 bits, of `text`: Finding::lineHash of a line cut.
constexpr std::uint64_t lineHash(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3u;
    }
    return h;
}

}  // namespace tallix::check
