/*
 * Turns the text of class lists, script levels and allow lists into the sets, enum values and
 * ranges the check works with. Both list parsers walk their items through one comma splitter, and
 * the first bad item stops the walk and is named in the error. Both allow parsers read their
 * numbers through one hex reader, whose -1 marks a bad number. Nothing is kept between calls.
 */
#include "check/classes.hpp"

namespace tallix::check {
namespace {

// Splits at commas; every item, empty ones included, goes to `f`, which
// answers false to stop.
template <class F>
bool eachItem(std::string_view list, F&& f) {
    // An empty list still yields one empty item, and "bidi," yields "bidi" and then an empty one.
    while (true) {
        const auto comma = list.find(',');
        if (!f(list.substr(0, comma))) return false;
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

// "U+200D", "u+200d" or "200D": a code point in 0..10FFFF, else -1.
CodePoint parseCodePoint(std::string_view s) {
    if (s.size() > 2 && (s[0] == 'U' || s[0] == 'u') && s[1] == '+') s.remove_prefix(2);
    // Six hex digits reach at most 0xFFFFFF, so the sum below cannot overflow 32 bits; the range
    // test at the end turns down 110000 and above.
    if (s.empty() || s.size() > 6) return -1;
    CodePoint v = 0;
    for (char ch : s) {
        int d = -1;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v <= 0x10FFFF ? v : -1;
}

}  // namespace

Result<ClassSet> parseClasses(std::string_view list) {
    ClassSet set = 0;
    std::string bad;
    const bool ok = eachItem(list, [&](std::string_view item) {
        if (item == "all") {
            set = kAllClasses;
            return true;
        }
        for (std::size_t i = 0; i < kClassCount; ++i) {
            if (item == kClassNames[i]) {
                // Relies on kClassNames following the order of Class, so that 1u << i equals bit()
                // of that class; a repeated name changes nothing.
                set |= static_cast<ClassSet>(1u << i);
                return true;
            }
        }
        bad = item;
        return false;
    });
    if (!ok) return fail("unknown class `" + bad + "'");
    return set;
}

std::optional<ScriptLevel> parseScriptLevel(std::string_view name) {
    for (std::size_t i = 0; i < kScriptLevelNames.size(); ++i) {
        // The index is the enum value, so the names must stay in the order of ScriptLevel.
        if (name == kScriptLevelNames[i]) return static_cast<ScriptLevel>(i);
    }
    return std::nullopt;
}

Result<std::vector<AllowRange>> parseAllow(std::string_view list) {
    std::vector<AllowRange> out;
    std::string bad;
    const bool ok = eachItem(list, [&](std::string_view item) {
        const auto dash = item.find('-');
        const CodePoint lo = parseCodePoint(item.substr(0, dash));
        // Only the first dash splits: "20-30-40" leaves "30-40" as the upper end, which fails as
        // hex.
        const CodePoint hi = dash == std::string_view::npos ? lo : parseCodePoint(item.substr(dash + 1));
        if (lo < 0 || hi < 0 || hi < lo) {
            bad = item;
            return false;
        }
        out.push_back({lo, hi});
        return true;
    });
    if (!ok) return fail("`" + bad + "' is not a code point or range");
    return out;
}

std::optional<AllowRange> parseAllowItem(std::string_view item) {
    // For "2000..200A" cut is 4 and skip 2, so the upper end starts at index 6.
    std::size_t cut = item.find("..");
    std::size_t skip = 2;
    if (cut == std::string_view::npos) {
        cut = item.find('-');
        skip = 1;
    }
    const CodePoint lo = parseCodePoint(item.substr(0, cut));
    const CodePoint hi = cut == std::string_view::npos ? lo : parseCodePoint(item.substr(cut + skip));
    if (lo < 0 || hi < 0 || hi < lo) return std::nullopt;
    return AllowRange{lo, hi};
}

}  // namespace tallix::check
