// The texts the per-code-point benchmarks run over: decoded code points and
// the byte count they came from. The mixed text is a corpus file named by
// TALLIX_BENCH_CORPUS (UTF-8), or else the given paragraph repeated to 8 MiB.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_point.hpp"
#include "text/utf8.hpp"

namespace tallix::bench {

struct Text {
    std::vector<CodePoint> codePoints;
    std::size_t bytes = 0;
};

// Bytes that are not valid UTF-8 become U+FFFD.
inline Text decode(const std::string& bytes) {
    Text t;
    t.bytes = bytes.size();
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const text::Utf8Step step = text::decodeUtf8(rest);
        const bool valid = step.kind == text::Utf8Step::Valid;
        t.codePoints.push_back(valid ? step.codePoint : 0xFFFD);
        rest.remove_prefix(valid ? static_cast<std::size_t>(step.length) : 1);
    }
    return t;
}

inline std::string repeated(const std::string& paragraph) {
    std::string out;
    while (out.size() < (std::size_t{8} << 20)) out += paragraph;
    return out;
}

inline Text corpusOr(const std::string& paragraph) {
    if (const char* path = std::getenv("TALLIX_BENCH_CORPUS")) {
        std::ifstream in(path, std::ios::binary);
        return decode({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    return decode(repeated(paragraph));
}

// English prose with digits, punctuation, a tab and a CR LF.
inline const Text& asciiText() {
    static const Text t =
        decode(repeated("It was the best of times, it was the worst of times; it was the age of wisdom (1859), "
                        "it was the age of foolishness: it can't be e.g. 3.14 or x_y!\n\tIndented line.\r\n"));
    return t;
}

}  // namespace tallix::bench
