/*
 * Follows one word by intersecting the script sets of its characters as they join, and turns the
 * outcome into findings. open starts the state from the ASCII characters before the word's first
 * character above ASCII, addSet and notAscii narrow or end it, and decide or giveUp reads the
 * verdict. The first character that breaks the level sets emptied, after which later ones change
 * nothing. decide reads the characters again through the cursor, so the word must still be in its
 * window. meet does the same set arithmetic for the plain run, on the same fields.
 */
#include "check/words.hpp"

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "ucd/range.hpp"
#include "ucd/registry.hpp"
#include "ucd/single.hpp"

namespace tallix::check {
namespace {

using Set = ucd::check::ScriptSet;

void intersect(Set& a, const Set& b) {
    for (std::size_t i = 0; i < 4; ++i) a[i] &= b[i];
}

bool isEmpty(const Set& s) { return (s[0] | s[1] | s[2] | s[3]) == 0; }

bool meets(const Set& a, const Set& b) { return ((a[0] & b[0]) | (a[1] & b[1]) | (a[2] & b[2]) | (a[3] & b[3])) != 0; }

// One bit in four 64-bit words: script number 70 sets bit 6 of word 1. The number must stay below
// 256.
Set scriptNamed(std::string_view name) {
    const std::uint16_t b = ucd::check::scriptBit(name);
    Set s{};
    s[b / 64] |= std::uint64_t{1} << (b % 64);
    return s;
}

// The one-word skeletons of words read as ASCII, kept for the run: findings
// point into them.
std::string_view keep(std::string skeleton) {
    // Nodes of a std::set never move and nothing is erased, so a returned view stays valid while
    // other skeletons are added; an equal skeleton gets the view of the one already kept. The lock
    // is needed because all threads share the set.
    static std::mutex guard;
    static std::set<std::string, std::less<>> kept;
    const std::lock_guard<std::mutex> lock(guard);
    return *kept.insert(std::move(skeleton)).first;
}

}  // namespace

WordWatch::WordWatch(bool confusableOn, bool invisibleOn, ScriptLevel levelOf)
    : latinSet(ucd::check::info('a').set),
      confusable(confusableOn),
      invisibleReported(invisibleOn),
      level(levelOf),
      latin_(scriptNamed("Latn")) {
    if (level == ScriptLevel::Highly || level == ScriptLevel::Moderately) {
        // Latin with Han and kana, with Han and Bopomofo, with Han and
        // Hangul: the writing systems that hold those.
        for (const char* system : {"Jpan", "Hanb", "Kore"}) {
            const Set s = scriptNamed(system);
            for (std::size_t i = 0; i < 4; ++i) allowed_[i] |= s[i];
        }
    }
    // Cyrillic and Greek stay out, so a Latin letter beside a character of Cyrillic alone is still
    // a mix at this level.
    if (level == ScriptLevel::Moderately) {
        const Set recommended = ucd::check::recommendedScripts();
        const Set cyrillic = scriptNamed("Cyrl");
        const Set greek = scriptNamed("Grek");
        for (std::size_t i = 0; i < 4; ++i) allowed_[i] |= recommended[i] & ~cyrillic[i] & ~greek[i] & ~latin_[i];
    }
}

// Either one script covers every character, or those outside Latin share a script that Latin may
// be mixed with. For Latin and Han, both is empty but free still holds Jpan, which passes where
// allowed_ has it. At levels that leave allowed_ empty, only the first test can pass.
bool WordWatch::fits(const Set& both, const Set& free) const { return !isEmpty(both) || meets(free, allowed_); }

void WordWatch::splitFrom(std::uint16_t first, Set& both, Set& free) const {
    both = ucd::check::scriptSet(first);
    if (meets(both, latin_)) {
        // All ones is the neutral value for the intersections to come: a set with Latin puts no
        // limit on the characters outside it.
        free.fill(~std::uint64_t{0});
    } else {
        free = both;
    }
}

bool WordWatch::taken(CodePoint c) const {
    return invisibleReported && (ucd::check::info(c).flags & ucd::check::flags::kInvisible) != 0;
}

void WordWatch::open(const Cursor& cur, const Position& p) {
    // The ASCII letters and digits before it belong to the word.
    std::uint64_t before = 0;
    bool letter = false;
    // Columns count from 1, so at column 4 this reads columns 3, 2 and 1. It may count one past
    // kMaxWord, and that 65th character is what makes givenUp true below.
    while (before <= kMaxWord && before + 1 < cur.column) {
        const CodePoint b = cur.at(cur.column - 1 - before);
        if (b >= 0x80 || kAsciiKind[static_cast<std::size_t>(b)] == kBreak) break;
        letter = letter || b > '9';
        ++before;
    }
    ascii = before > 0;
    // The character at p is not counted yet; above adds it.
    len = static_cast<std::uint32_t>(before);
    start = {p.line, cur.column - before, p.byte - before * cur.asciiUnit, p.index - before};
    nonAscii = 0;
    lookAlike = true;
    givenUp = len > kMaxWord;
    emptied = false;
    split = false;
    set = letter ? latinSet : 0;
}

std::optional<Finding> WordWatch::addSet(CodePoint c, std::uint16_t s, const Position& p) {
    // Set 0 goes with any script, and set keeps the word's first set even after a split, so
    // meeting it again cannot narrow common.
    if (s == 0 || s == set || emptied) return std::nullopt;
    if (set == 0) {
        set = s;
        return std::nullopt;
    }
    if (!split) {
        split = true;
        splitFrom(set, common, latinFree);
    }
    const Set joined = ucd::check::scriptSet(s);
    intersect(common, joined);
    if (!meets(joined, latin_)) intersect(latinFree, joined);
    if (fits(common, latinFree)) return std::nullopt;
    emptied = true;
    emptierAscii = c < 0x80;
    emptierPos = p;
    emptierCp = c;
    if (givenUp && !emptierAscii && !taken(c)) return Finding{c, Class::Confusable, mixReason(), {}, p, {}, {}};
    return std::nullopt;
}

std::optional<Finding> WordWatch::notAscii(CodePoint c, const Position& p) {
    if (emptied) return std::nullopt;
    emptied = true;
    emptierAscii = false;
    emptierPos = p;
    emptierCp = c;
    if (givenUp && !taken(c)) return Finding{c, Class::Confusable, Reason::NotAscii, {}, p, {}, {}};
    return std::nullopt;
}

std::optional<Finding> WordWatch::giveUp() {
    std::optional<Finding> decided;
    // Must come before givenUp is set: a mix found while the word was still waiting has not been
    // reported, whereas addSet and notAscii report later ones themselves.
    if (emptied && !emptierAscii && !taken(emptierCp)) {
        decided = Finding{emptierCp, Class::Confusable, mixReason(), {}, emptierPos, {}, {}};
    }
    givenUp = true;
    return decided;
}

std::vector<Finding> WordWatch::decide(const Cursor& cur) const {
    const bool lookAlikes = ascii && nonAscii > 0 && lookAlike;
    if (!lookAlikes && !emptied) {
        if (ascii || nonAscii == 0 || !lookAlike) return {};
        // Look-alikes alone: a finding when they spell an ASCII word, and
        // are letters, marks or numbers (a box-drawing line or a sign among
        // words is not taken for one).
        std::string word;
        for (std::uint64_t col = start.column; col < start.column + len; ++col) {
            const ucd::Lookup gc = ucd::kCategory.lookup(cur.at(col));
            // The first letter of the general category decides, so Lu, Mn and Nd pass while So
            // ends the check with no finding.
            if (!gc.found || std::string_view("LMN").find(gc.label.front()) == std::string_view::npos) return {};
            for (const char ch : ucd::check::asciiSkeleton(cur.at(col))) {
                if (kAsciiKind[static_cast<unsigned char>(ch)] == kBreak) return {};
                word.push_back(ch);
            }
        }
        const CodePoint first = cur.at(start.column);
        if (taken(first)) return {};
        return {{first, Class::Confusable, Reason::ReadsAs, keep(std::move(word)), start, {}, {}}};
    }
    std::vector<Finding> decided;
    Position q = start;
    const std::uint64_t last = start.column + len - 1;
    for (std::uint64_t col = start.column; col <= last; ++col) {
        const CodePoint c = cur.at(col);
        q.column = col;
        if (c >= 0x80) {
            if (lookAlikes) {
                decided.push_back({c, Class::Confusable, Reason::Confusable, ucd::check::asciiSkeleton(c), q, {}, {}});
            } else if (emptierAscii ? !taken(c) : q.byte == emptierPos.byte) {
                if (!taken(c)) decided.push_back({c, Class::Confusable, mixReason(), {}, q, {}, {}});
                break;
            }
        }
        q.byte += cur.asciiUnit + cur.extraBytes(c);
        ++q.index;
    }
    return decided;
}

std::uint32_t WordWatch::meet(std::uint32_t first, std::uint32_t other) {
    // What addSet does while the word keeps a script in common.
    if (first == 0) return other;
    // Works on copies so that a failed meet leaves the word as it was, for addSet to take the same
    // character again.
    Set both = common;
    Set free = latinFree;
    if (!split) splitFrom(static_cast<std::uint16_t>(first), both, free);
    const Set joined = ucd::check::scriptSet(static_cast<std::uint16_t>(other));
    intersect(both, joined);
    if (!meets(joined, latin_)) intersect(free, joined);
    if (!fits(both, free)) return kNoSet;
    common = both;
    latinFree = free;
    split = true;
    return first;
}

}  // namespace tallix::check
