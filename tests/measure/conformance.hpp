// Reading the published break test files: each data line is a string of
// code points with "÷" (break) or "×" (no break) at every position.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/code_point.hpp"

namespace tallix::measure::testing {

struct BreakCase {
    int line;
    std::vector<CodePoint> text;
    std::vector<bool> breaks;  // breaks[i]: a break before text[i]; breaks[size] the end
};

// Every case of the file at `path`, or nothing when it cannot be opened.
inline std::optional<std::vector<BreakCase>> readBreakCases(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<BreakCase> out;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        text = text.substr(0, text.find('#'));
        std::istringstream words(text);
        BreakCase c{number, {}, {}};
        std::string w;
        while (words >> w) {
            if (w == "\xC3\xB7") {
                c.breaks.push_back(true);
            } else if (w == "\xC3\x97") {
                c.breaks.push_back(false);
            } else {
                c.text.push_back(static_cast<CodePoint>(std::stoul(w, nullptr, 16)));
            }
        }
        if (!c.text.empty()) out.push_back(std::move(c));
    }
    return out;
}

// Code points of a case, for failure messages.
inline std::string describe(const BreakCase& c) {
    std::string s = "line " + std::to_string(c.line) + ":";
    char buf[16];
    for (const CodePoint cp : c.text) {
        std::snprintf(buf, sizeof buf, " %04X", static_cast<unsigned>(cp));
        s += buf;
    }
    return s;
}

}  // namespace tallix::measure::testing
