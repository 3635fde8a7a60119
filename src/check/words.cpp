#include "check/words.hpp"

namespace tallix::check {
namespace {

using Set = ucd::check::ScriptSet;

void intersect(Set& a, const Set& b) {
    for (std::size_t i = 0; i < 4; ++i) a[i] &= b[i];
}

bool isEmpty(const Set& s) { return (s[0] | s[1] | s[2] | s[3]) == 0; }

}  // namespace

WordWatch::WordWatch(bool confusableOn, bool invisibleOn)
    : latinSet(ucd::check::info('a').set), confusable(confusableOn), invisibleReported(invisibleOn) {}

bool WordWatch::taken(CodePoint c) const {
    return invisibleReported && (ucd::check::info(c).flags & ucd::check::flags::kInvisible) != 0;
}

void WordWatch::open(const Cursor& cur, const Position& p) {
    // The ASCII letters and digits before it belong to the word.
    std::uint64_t before = 0;
    bool letter = false;
    while (before <= kMaxWord && before + 1 < cur.column) {
        const CodePoint b = cur.at(cur.column - 1 - before);
        if (b >= 0x80 || kAsciiKind[static_cast<std::size_t>(b)] == kBreak) break;
        letter = letter || b > '9';
        ++before;
    }
    ascii = before > 0;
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
    if (s == 0 || s == set || emptied) return std::nullopt;
    if (set == 0) {
        set = s;
        return std::nullopt;
    }
    if (!split) {
        split = true;
        common = ucd::check::scriptSet(set);
    }
    intersect(common, ucd::check::scriptSet(s));
    if (!isEmpty(common)) return std::nullopt;
    emptied = true;
    emptierAscii = c < 0x80;
    emptierPos = p;
    emptierCp = c;
    if (givenUp && !emptierAscii && !taken(c)) return Finding{c, Class::Confusable, Reason::MixedScript, {}, p, {}, {}};
    return std::nullopt;
}

std::optional<Finding> WordWatch::giveUp() {
    std::optional<Finding> decided;
    if (emptied && !emptierAscii && !taken(emptierCp)) {
        decided = Finding{emptierCp, Class::Confusable, Reason::MixedScript, {}, emptierPos, {}, {}};
    }
    givenUp = true;
    return decided;
}

std::vector<Finding> WordWatch::decide(const Cursor& cur) const {
    const bool lookAlikes = ascii && nonAscii > 0 && lookAlike;
    if (!lookAlikes && !emptied) return {};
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
                if (!taken(c)) decided.push_back({c, Class::Confusable, Reason::MixedScript, {}, q, {}, {}});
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
    Set both = split ? common : ucd::check::scriptSet(static_cast<std::uint16_t>(first));
    intersect(both, ucd::check::scriptSet(static_cast<std::uint16_t>(other)));
    if (isEmpty(both)) return kNoSet;
    common = both;
    split = true;
    return first;
}

}  // namespace tallix::check
