#include "text/display.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace tallix::text {

namespace {

void appendEscape(std::string& out, char kind, std::uint32_t v, int digits) {
    out += '\\';
    out += kind;
    appendHex(out, v, digits, HexCase::Lower);
}

}  // namespace

std::string displayText(std::string_view bytes, VisibleFunc visible) {
    const bool plain = std::ranges::all_of(bytes, [](char b) { return b >= 0x20 && b < 0x7F; });
    if (plain) return std::string(bytes);

    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const UTF8Step step = decodeUTF8(bytes);
        if (step.kind != UTF8Step::kValid) {
            appendEscape(out, 'x', static_cast<unsigned char>(bytes.front()), 2);
            bytes.remove_prefix(1);
            continue;
        }
        const CodePoint c = step.codePoint;
        const std::string_view raw = bytes.substr(0, static_cast<std::size_t>(step.length));
        bytes.remove_prefix(raw.size());
        if (c >= 0x20 && c < 0x7F) {
            out += raw;
            continue;
        }
        switch (c) {
        case '\a': out += "\\a"; continue;
        case '\b': out += "\\b"; continue;
        case '\t': out += "\\t"; continue;
        case '\n': out += "\\n"; continue;
        case '\v': out += "\\v"; continue;
        case '\f': out += "\\f"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        if (c >= 0x80 && visible(c)) {
            out += raw;
        } else if (c < 0x80) {
            appendEscape(out, 'x', static_cast<std::uint32_t>(c), 2);
        } else if (c < 0x10000) {
            appendEscape(out, 'u', static_cast<std::uint32_t>(c), 4);
        } else {
            appendEscape(out, 'U', static_cast<std::uint32_t>(c), 8);
        }
    }
    return out;
}

}  // namespace tallix::text
