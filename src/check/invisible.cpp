/*
 * Judges from its neighbours whether an invisible character belongs where it stands. invisible can
 * answer at once, as it looks only backwards. A joiner also depends on what follows, so it is
 * stored with holdJoiner, and joinerFits is asked once the next character or the line end is
 * known.
 */
#include "check/invisible.hpp"

#include <string_view>

namespace tallix::check {
namespace {

namespace flag = ucd::check::flags;

// Scripts whose writing uses ZERO WIDTH JOINER and NON-JOINER between
// letters: the cursive scripts and the scripts of India and its neighbours.
constexpr std::string_view kJoinerScripts[] = {
    "Arab", "Syrc", "Mand", "Mani", "Mong", "Nkoo", "Phag", "Phlp", "Rohg", "Sogd", "Ougr", "Chrs", "Adlm",
    "Deva", "Beng", "Guru", "Gujr", "Orya", "Taml", "Telu", "Knda", "Mlym", "Sinh", "Tibt", "Mymr", "Khmr",
    "Bali", "Java", "Sund", "Tirh", "Shrd", "Sidd", "Modi", "Takr", "Khoj", "Sind", "Gran", "Newa", "Dogr",
    "Gonm", "Gong", "Nand", "Kthi", "Brah", "Kawi", "Limb", "Lepc", "Cakm", "Mtei", "Tglg", "Bugi", "Mahj",
};

bool isVariationSelector(CodePoint c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x180B && c <= 0x180D) ||
           c == 0x180F;
}

// One script must be in all three sets: an Arabic and a Devanagari letter do not meet, though both
// scripts are written with joiners.
bool meets(const ucd::check::ScriptSet& a, const ucd::check::ScriptSet& b, const ucd::check::ScriptSet& c) {
    for (std::size_t i = 0; i < 4; ++i) {
        if ((a[i] & b[i] & c[i]) != 0) return true;
    }
    return false;
}

}  // namespace

InvisibleContext::InvisibleContext() {
    for (std::string_view s : kJoinerScripts) {
        // The script's number picks a word and a bit in it: 70 would be bit 6 of word 1.
        const std::uint16_t b = ucd::check::scriptBit(s);
        joinerScripts_[b / 64] |= std::uint64_t{1} << (b % 64);
    }
    hani_ = ucd::check::scriptBit("Hani");
}

InvisibleContext::Verdict InvisibleContext::invisible(CodePoint c, std::uint16_t flags, CodePoint prevCp,
                                                      const Info& prev, bool emojiBefore) const {
    bool fits = false;
    Reason reason = Reason::None;
    if (isVariationSelector(c)) {
        // A sequence of its own, or an ideographic selector after Han.
        fits = ucd::check::hasVariationSequence(prevCp, c) ||
               (c >= 0xE0100 && (prev.flags & flag::kWord) != 0 && prev.set != 0 &&
                ((ucd::check::scriptSet(prev.set)[hani_ / 64] >> (hani_ % 64)) & 1) != 0);
        if (!fits) reason = Reason::NoSequence;
    } else if (isTag(c)) {
        // U+E007F closes a sequence, so it needs another tag before it. Other tags may also come
        // right after the flag U+1F3F4, which opens one.
        const bool afterTag = prevCp >= 0xE0020 && prevCp <= 0xE007E;
        fits = emojiBefore && (c == 0xE007F ? afterTag : (afterTag || prevCp == 0x1F3F4));
        if (!fits) reason = Reason::NoSequence;
    } else if ((flags & flag::kBlank) != 0) {
        reason = Reason::Blank;
    }
    return {fits, reason};
}

bool InvisibleContext::joinerFits(const Info* next) const {
    if (next == nullptr) return false;
    const Joiner& j = joiner_;
    // Only ZWJ links emoji; ZWNJ has to pass the letter test below.
    if (j.cp == 0x200D && j.emoji && (next->flags & flag::kPictographic) != 0) return true;
    if ((j.prev.flags & flag::kWord) != 0 && (next->flags & flag::kWord) != 0) {
        return meets(ucd::check::scriptSet(j.prev.set), ucd::check::scriptSet(next->set), joinerScripts_);
    }
    return false;
}

}  // namespace tallix::check
