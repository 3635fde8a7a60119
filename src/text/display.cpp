/*
 * Turns bytes into text fit for display: printable ASCII is copied as it stands, and anything else
 * goes whole through appendEscaped.
 */
#include "text/display.hpp"

#include <algorithm>

#include "text/quote.hpp"

namespace tallix::text {

std::string displayText(std::string_view bytes, VisibleFunc visible) {
    // Bytes from 80 up are not plain whether char is signed (negative, so below 0x20) or unsigned
    // (not below 0x7F).
    const bool plain = std::ranges::all_of(bytes, [](char b) { return b >= 0x20 && b < 0x7F; });
    if (plain) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    appendEscaped(out, bytes, visible, false);
    return out;
}

}  // namespace tallix::text
