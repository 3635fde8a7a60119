// Invisible characters in their context: whether a variation selector
// follows a base it has a sequence with, a tag character goes on an emoji
// tag sequence, and a joiner (ZWJ, ZWNJ) stands between letters of a script
// written with joiners or inside an emoji sequence. Those that fit are not
// reported as invisible; the others are, "not part of a valid sequence".
#pragma once

#include <array>
#include <cstdint>

#include "base/code_point.hpp"
#include "check/finding.hpp"
#include "ucd/check_table.hpp"

namespace tallix::check {

class InvisibleContext {
public:
    using Info = ucd::check::Info;

    InvisibleContext();

    static bool isJoiner(CodePoint c) { return c == 0x200C || c == 0x200D; }
    static bool isTag(CodePoint c) { return c >= 0xE0020 && c <= 0xE007F; }

    // Whether an emoji sequence is open after c, given whether one was
    // before it.
    static bool emojiAfter(CodePoint c, const Info& inf, bool emojiBefore) {
        return (inf.flags & ucd::check::flags::kPictographic) != 0 ||
               (emojiBefore && (c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) || isTag(c) || c == 0x20E3));
    }

    struct Verdict {
        bool fits;
        Reason reason;  // why it does not: NoSequence or Blank, or None
    };
    // An invisible character other than a joiner, after prevCp (0 at a
    // line start) of table entry prev.
    Verdict invisible(CodePoint c, std::uint16_t flags, CodePoint prevCp, const Info& prev, bool emojiBefore) const;

    // A joiner waits for the character after it.
    struct Joiner {
        CodePoint cp;
        Position pos;
        Info prev;
        bool emoji;
    };
    void holdJoiner(const Joiner& j) { joiner_ = j; }
    const Joiner& joiner() const { return joiner_; }
    // Whether the held joiner fits before `next` (nullptr: the line ends).
    bool joinerFits(const Info* next) const;

private:
    Joiner joiner_{};
    ucd::check::ScriptSet joinerScripts_{};
    std::uint16_t hani_ = 0;
};

}  // namespace tallix::check
