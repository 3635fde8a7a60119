/*
 * Turns arbitrary bytes into escaped text. quote adds the surrounding marks and leaves the rest to
 * appendEscaped, which decodes one step off the front of its view per round until the view is
 * empty. Each round removes at least one byte, so the loop ends on malformed input too.
 */
#include "text/quote.hpp"

#include "text/utf8.hpp"

namespace tallix::text {

namespace {

void appendHex(std::string& out, std::uint32_t v, int digits) { tallix::appendHex(out, v, digits, HexCase::Lower); }

}  // namespace

std::string quote(std::string_view bytes, PrintableFn printable) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out.push_back('"');
    appendEscaped(out, bytes, printable, true);
    out.push_back('"');
    return out;
}

// bytes must not view the storage of out, which may move as it grows.
void appendEscaped(std::string& out, std::string_view bytes, PrintableFn printable, bool quoteMarks) {
    while (!bytes.empty()) {
        const Utf8Step step = decodeUtf8(bytes);
        // Invalid and CutOff carry length 0, so one byte is consumed here and decoding starts
        // afresh at the next: E2 82 41 gives \xe2, \x82 and then the character A.
        if (step.kind != Utf8Step::Valid) {
            out += "\\x";
            appendHex(out, static_cast<unsigned char>(bytes[0]), 2);
            bytes.remove_prefix(1);
            continue;
        }
        const CodePoint c = step.codePoint;
        const std::string_view raw = bytes.substr(0, static_cast<std::size_t>(step.length));
        bytes.remove_prefix(raw.size());
        // Decided before printable is asked, which would let both characters through bare.
        if (quoteMarks && (c == '"' || c == '\\')) {
            out += '\\';
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case '\a': out += "\\a"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\v': out += "\\v"; continue;
        default: break;
        }
        if (printable(c)) {
            out += raw;
        } else if (c < 0x80) {
            out += "\\x";
            appendHex(out, static_cast<std::uint32_t>(c), 2);
        } else if (c < 0x10000) {
            out += "\\u";
            appendHex(out, static_cast<std::uint32_t>(c), 4);
        } else {
            out += "\\U";
            appendHex(out, static_cast<std::uint32_t>(c), 8);
        }
    }
}

}  // namespace tallix::text
