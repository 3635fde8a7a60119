// The policy file's parser on random files. It must never crash, and every
// outcome must be a policy that holds only what its keys allow (classes of
// the check, a known script level, ranges in order, relative globs), or one
// message naming the file and a line of it. The globs of a policy are tried
// on paths taken from the input, and the lines of the input are read for
// inline allow marks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check/classes.hpp"
#include "check/inline_allow.hpp"
#include "policy/glob.hpp"
#include "policy/policy.hpp"

namespace {

using namespace tallix;

[[noreturn]] void finding(const char* what, std::string_view text, std::string_view detail) {
    std::fprintf(stderr, "policy: %s: %.*s\nfile:\n%.*s\n", what, static_cast<int>(detail.size()), detail.data(),
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

bool goodRanges(const std::vector<check::AllowRange>& ranges) {
    for (const check::AllowRange& r : ranges) {
        if (r.lo < 0 || r.hi > 0x10FFFF || r.lo > r.hi) return false;
    }
    return true;
}

bool goodGlob(const std::string& glob) { return !glob.empty() && glob.front() != '/'; }

// The number of lines of `text`, as the message may name any of them (or
// the one after the last, at the end of the file).
std::uint32_t lineCount(std::string_view text) {
    std::uint32_t n = 1;
    for (const char c : text) n += c == '\n' ? 1 : 0;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Result<policy::Policy> p = policy::parsePolicy(text, "p.toml");
    if (!p) {
        const std::string& m = p.error().text();
        if (!m.starts_with("p.toml:")) finding("a message without the file", text, m);
        const std::size_t colon = m.find(':', 7);
        if (colon == std::string::npos || colon == 7) finding("a message without a line", text, m);
        std::uint32_t line = 0;
        for (std::size_t i = 7; i < colon; ++i) {
            if (m[i] < '0' || m[i] > '9') finding("a line that is no number", text, m);
            line = line * 10 + static_cast<std::uint32_t>(m[i] - '0');
            if (line > lineCount(text) + 1) finding("a line past the end of the file", text, m);
        }
        if (line == 0) finding("line 0", text, m);
    } else {
        if (p->classes && (*p->classes & ~check::kAllClasses) != 0) finding("classes that do not exist", text, "");
        if (!p->scripts.empty() && p->scripts != "highly" && p->scripts != "moderately" && p->scripts != "single" &&
            p->scripts != "ascii")
            finding("an unknown script level", text, p->scripts);
        if (!goodRanges(p->allow)) finding("a range out of order", text, "allow");
        for (const std::string& g : p->exclude) {
            if (!goodGlob(g)) finding("a bad glob", text, g);
        }
        for (const policy::PathAllow& pa : p->allowPaths) {
            if (!goodGlob(pa.glob)) finding("a bad glob", text, pa.glob);
            if (!goodRanges(pa.allow)) finding("a range out of order", text, pa.glob);
        }
        // Every glob on paths made of the file's lines.
        std::size_t start = 0;
        for (int k = 0; k < 8 && start <= text.size(); ++k) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view path = text.substr(start, std::min<std::size_t>(end - start, 256));
            for (const std::string& g : p->exclude) (void)policy::globMatch(g, path);
            for (const policy::PathAllow& pa : p->allowPaths) (void)policy::globMatch(pa.glob, path);
            start = end + 1;
        }
    }
    // The globs and marks of the bytes themselves.
    const std::size_t half = size / 2;
    if (half <= 512) (void)policy::globMatch(text.substr(0, half), text.substr(half));
    std::u32string wide;
    for (const char c : text.substr(0, 1024)) wide += static_cast<char32_t>(static_cast<unsigned char>(c));
    check::InlineAllow marks;
    const std::size_t read = marks.read(wide.data(), wide.size(), (size & 1) != 0);
    if (read > wide.size()) finding("marks read past the end", text, "");
    return 0;
}
