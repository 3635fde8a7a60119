/*
 * Finds the marks in a stretch of a line and gathers what they grant in all_, classes_ and
 * ranges_, which allows then tests. A line may come in pieces: read answers how many code points
 * are finished with, and the caller passes the rest again together with what follows. Grants add
 * up over reads until clear.
 */
#include "check/inline_allow.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace tallix::check {
namespace {

bool itemChar(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
           c == '.';
}

}  // namespace

bool InlineAllow::allows(CodePoint c, Class cls) const {
    if (all_ || (classes_ & bit(cls)) != 0) return true;
    return std::any_of(ranges_.begin(), ranges_.end(), [c](const AllowRange& r) { return c >= r.lo && c <= r.hi; });
}

std::size_t InlineAllow::read(const char32_t* text, std::size_t n, bool complete) {
    const std::u32string_view s(text, n);
    std::size_t from = 0;
    while (true) {
        const std::size_t at = s.find(kMark, from);
        if (at == std::u32string_view::npos) break;
        std::size_t i = at + kMark.size();
        if (i == n) {
            if (!complete) return at;  // a list may follow
            all_ = true;
            break;
        }
        if (s[i] != ':') {
            all_ = true;
            from = i;
            continue;
        }
        ++i;
        while (i < n && s[i] == ' ') ++i;
        // The items, up to the first that names nothing.
        while (true) {
            const std::size_t start = i;
            while (i < n && itemChar(s[i])) ++i;
            // An item that touches the end may be cut, as "U+20" of "U+200D", so the whole mark is
            // read again from `at`. Items before it are then added twice, which changes no answer
            // of allows.
            if (i == n && !complete) return at;  // the list may go on
            std::string item;
            for (std::size_t k = start; k < i; ++k) item += static_cast<char>(s[k]);
            if (item == "all") {
                all_ = true;
            } else if (const Result<ClassSet> cls = parseClasses(item); cls && !item.empty()) {
                classes_ |= *cls;
            } else if (const std::optional<AllowRange> r = parseAllowItem(item)) {
                ranges_.push_back(*r);
            } else {
                break;
            }
            if (i < n && s[i] == ',') {
                ++i;
                while (i < n && s[i] == ' ') ++i;
                continue;
            }
            break;
        }
        from = i;
    }
    if (complete) return n;
    // A mark cut at the end is read again with what follows.
    return n >= kMark.size() ? n - (kMark.size() - 1) : 0;
}

}  // namespace tallix::check
