// Words and look-alikes (the confusable class): a word of letters, marks,
// digits and look-alikes of ASCII letters and digits is watched from its
// first character above ASCII to its end, and decided then: its characters
// above ASCII are reported when all of them look like ASCII and it holds
// ASCII letters or digits besides ("confusable with"), or the first one that
// leaves it mixing more scripts than the level allows ("mixed scripts in one
// word"); a word of look-alikes alone that reads as an ASCII word is
// reported at its first character ("reads as"), for the checker to keep
// only on a line of ASCII words besides. A word longer than kMaxWord is
// given up: only a mixed-script verdict, reported at once. The fields are open to the
// checker's inline paths and its plain runs, which follow words themselves.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/code_point.hpp"
#include "check/classes.hpp"
#include "check/cursor.hpp"
#include "check/finding.hpp"
#include "ucd/check_table.hpp"

namespace tallix::check {

struct WordWatch {
    using Info = ucd::check::Info;

    // Longest word whose verdict waits for its end.
    static constexpr std::uint32_t kMaxWord = 64;

    // The word kind of an ASCII character.
    static constexpr std::uint8_t kBreak = 0;
    static constexpr std::uint8_t kDigit = 1;
    static constexpr std::uint8_t kLetter = 2;
    static constexpr std::array<std::uint8_t, 128> kAsciiKind = [] {
        std::array<std::uint8_t, 128> k{};
        for (int c = '0'; c <= '9'; ++c) k[static_cast<std::size_t>(c)] = kDigit;
        for (int c = 'A'; c <= 'Z'; ++c) k[static_cast<std::size_t>(c)] = kLetter;
        for (int c = 'a'; c <= 'z'; ++c) k[static_cast<std::size_t>(c)] = kLetter;
        return k;
    }();

    WordWatch(bool confusable, bool invisibleReported, ScriptLevel level = ScriptLevel::Highly);

    // The open word ends with nothing to report.
    bool plain() const { return givenUp || (!emptied && !lookAlike); }

    // Opens a word at a character above ASCII at p, the cursor's column,
    // with the ASCII letters and digits right before it on the line.
    void open(const Cursor& cur, const Position& p);
    // The word character c above ASCII joins the open word (its script
    // set is for addSet).
    void above(const Info& inf) {
        ++len;
        ++nonAscii;
        lookAlike = lookAlike && (inf.flags & ucd::check::flags::kSkeleton) != 0;
    }
    bool tooLong() const { return !givenUp && len > kMaxWord; }
    // Script set `s` of the word character c at p joins the word; answers
    // the mixed-script finding to report at once (a word given up).
    std::optional<Finding> addSet(CodePoint c, std::uint16_t s, const Position& p);
    // With the ASCII level: the character c above ASCII at p joins the
    // word; answers the finding to report at once (a word given up).
    std::optional<Finding> notAscii(CodePoint c, const Position& p);
    // Too long to wait for: the mixed-script verdict now, if any, and
    // nothing more.
    std::optional<Finding> giveUp();
    // The word has ended (not given up): its findings, in input order,
    // walking its characters in the cursor's window.
    std::vector<Finding> decide(const Cursor& cur) const;
    // Whether the word is look-alikes alone (decide reads it as an ASCII
    // word when they spell one).
    bool lookAlikesAlone() const { return !emptied && !ascii && nonAscii > 0 && lookAlike; }

    // For the plain run: a character of script set `other` (not 0, not
    // `first`) joins the open word whose first set is `first` and whose
    // meet is in `common` when split; answers the word's first set after
    // it, or kNoSet, changing nothing, when the word would be left with no
    // script in common.
    static constexpr std::uint32_t kNoSet = 0x10000;
    // Out of line: kept from the plain run's loop, whose values stay in
    // registers.
    std::uint32_t meet(std::uint32_t first, std::uint32_t other);

    // The reason of a word beyond the level.
    Reason mixReason() const { return level == ScriptLevel::Ascii ? Reason::NotAscii : Reason::MixedScript; }

    // Whether c is reported under an earlier class (invisible) instead.
    bool taken(CodePoint c) const;

    // The word being read, once it holds a character above ASCII: where it
    // starts and ends (its characters are in the window), its scripts, and
    // whether each of its characters above ASCII looks like ASCII.
    std::uint32_t len = 0;
    Position start{};
    std::uint32_t nonAscii = 0;
    bool ascii = false;
    bool lookAlike = false;
    bool givenUp = false;
    bool emptied = false;
    bool emptierAscii = false;
    Position emptierPos{};
    CodePoint emptierCp = 0;
    std::uint16_t set = 0;  // the one script set seen so far, 0 for any
    bool split = false;     // two sets seen: common holds their meet
    ucd::check::ScriptSet common{};
    ucd::check::ScriptSet latinFree{};  // when split: the meet of the sets without Latin

    std::uint16_t latinSet = 0;  // the script set of the ASCII letters
    bool confusable;             // the confusable class is asked for
    bool invisibleReported;      // the invisible class is asked for
    ScriptLevel level;

private:
    // Whether a word whose scripts meet in `both`, and whose characters
    // outside Latin meet in `free`, is within the level.
    bool fits(const ucd::check::ScriptSet& both, const ucd::check::ScriptSet& free) const;
    // The sets of the first split.
    void splitFrom(std::uint16_t first, ucd::check::ScriptSet& both, ucd::check::ScriptSet& free) const;
    ucd::check::ScriptSet latin_{};    // the Latin script
    ucd::check::ScriptSet allowed_{};  // scripts Latin may be mixed with at the level
};

}  // namespace tallix::check
