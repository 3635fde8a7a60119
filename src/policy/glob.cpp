#include "policy/glob.hpp"

#include <cstddef>
#include <vector>

namespace tallix::policy {
namespace {

// Bytes of the UTF-8 character that starts at s[i]; one for a stray byte.
std::size_t charAt(std::string_view s, std::size_t i) {
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// One component against one component pattern of `*`, `?` and literals:
// the greedy match that goes back to the last `*` when it fails.
bool componentMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += charAt(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP;
            starN += charAt(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string_view> split(std::string_view s) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto slash = s.find('/');
        parts.push_back(s.substr(0, slash));
        if (slash == std::string_view::npos) return parts;
        s.remove_prefix(slash + 1);
    }
}

}  // namespace

bool globMatch(std::string_view pattern, std::string_view path) {
    if (pattern.find('/') == std::string_view::npos) {
        const auto slash = path.rfind('/');
        return componentMatch(pattern, slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    // Components as the characters of a glob whose only star is `**`.
    const std::vector<std::string_view> pat = split(pattern);
    const std::vector<std::string_view> name = split(path);
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == "**") {
            starP = ++p;
            starN = n;
        } else if (p < pat.size() && componentMatch(pat[p], name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == "**") ++p;
    return p == pat.size();
}

}  // namespace tallix::policy
