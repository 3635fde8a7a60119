// The classes of characters the check reports, in the order that decides a
// character falling in several of them, and the parsers of the class list
// and of the allow list given on the command line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_point.hpp"
#include "base/error.hpp"

namespace tallix::check {

enum class Class : std::uint8_t {
    Bidi,
    Invisible,
    Confusable,
    Control,
    Nonchar,
    Unassigned,
    Private,
    Bom,
    Nonascii,
    Nfc,
    // After nfc, so that the rules and counts of every earlier list of
    // classes stay as they were; only space separators fall in it, and
    // nonascii takes them first.
    Spaces
};

inline constexpr std::size_t kClassCount = 11;

// The names as written in class lists and in every output.
inline constexpr std::array<std::string_view, kClassCount> kClassNames{
    "bidi",    "invisible", "confusable", "control", "nonchar", "unassigned",
    "private", "bom",       "nonascii",   "nfc",     "spaces"};

// One line on what each class finds, for the SARIF rules.
inline constexpr std::array<std::string_view, kClassCount> kClassDescriptions{
    "Bidirectional control character",
    "Invisible or blank character",
    "Look-alike character or mixed-script word",
    "Control character",
    "Noncharacter",
    "Unassigned code point",
    "Private-use character",
    "Byte-order mark inside the text",
    "Character outside ASCII",
    "Text not in Normalization Form C",
    "Space other than U+0020",
};

// A set of classes, one bit per class at its position in the order.
using ClassSet = std::uint16_t;

constexpr ClassSet bit(Class c) { return static_cast<ClassSet>(1u << static_cast<unsigned>(c)); }

// "all": every class but spaces, whose characters nonascii finds already.
inline constexpr ClassSet kAllClasses = (1u << (kClassCount - 1)) - 1;
inline constexpr ClassSet kDefaultClasses = bit(Class::Bidi) | bit(Class::Invisible) | bit(Class::Confusable) |
                                            bit(Class::Control) | bit(Class::Nonchar) | bit(Class::Unassigned);

constexpr std::string_view className(Class c) { return kClassNames[static_cast<std::size_t>(c)]; }

// "bidi,invisible" or "all": the classes named; an unknown or empty name is
// an error naming it ("unknown class `foo'").
Result<ClassSet> parseClasses(std::string_view list);

// How many scripts one word may mix (the restriction levels of UTS #39),
// Common and Inherited aside: one script, or Latin with Han and kana, with
// Han and Bopomofo or with Han and Hangul (Highly); besides, Latin with any
// one other recommended script but Cyrillic and Greek (Moderately); one
// script only (Single); ASCII only (Ascii).
enum class ScriptLevel : std::uint8_t { Highly, Moderately, Single, Ascii };

inline constexpr std::array<std::string_view, 4> kScriptLevelNames{"highly", "moderately", "single", "ascii"};

// "highly", "moderately", "single" or "ascii"; nothing for anything else.
std::optional<ScriptLevel> parseScriptLevel(std::string_view name);

// Code points never reported, lo..hi inclusive.
struct AllowRange {
    CodePoint lo;
    CodePoint hi;
};

// "U+200D,U+2000-U+200A": code points (U+ optional, 1 to 6 hex digits) and
// ranges; anything else is an error naming the item.
Result<std::vector<AllowRange>> parseAllow(std::string_view list);

// One code point or range, "U+00A0", "U+2000-U+200A" or "U+2000..U+200A"
// (U+ optional); nothing when it is not one.
std::optional<AllowRange> parseAllowItem(std::string_view item);

}  // namespace tallix::check
