// The data of the character check: per code point a few class flags and the
// set of scripts it may be written in (Script_Extensions), reached through a
// two-stage table, and the code points whose confusable skeleton is plain
// ASCII, with that skeleton.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "context.hpp"

namespace tablegen {
namespace {

// Flag bits of a code point, written into the table under these names for
// the check to use.
enum : unsigned {
    // The sixteen bits fill a 16-bit integer, the type of the flags vector and of the emitted
    // kInfoFlags. A seventeenth flag would need a wider type in both places, and in the key of the
    // info table.
    kBidi = 1,
    kInvisible = 2,
    kControl = 4,
    kNonchar = 8,
    kUnassigned = 16,
    kPrivate = 32,
    kWord = 64,
    kPictographic = 128,
    kSkeleton = 256,
    kWide = 512,
    kZeroWidth = 1024,
    kUnprintable = 2048,
    kBlank = 4096,
    kAsciiWord = 8192,
    kUnlike = 16384,
    kLoneControl = 32768
};

// One constant of the generated table. The same type serves single bits and masks, so one lambda
// can write both lists.
struct FlagName {
    const char* name;
    unsigned bits;
    // Becomes the comment line above the constant in the generated table, so it must stay free of
    // line breaks.
    const char* what;
};

// The flags as the table names them, in bit order, and the masks the check
// tests them by.
constexpr FlagName kFlagNames[] = {
    {"kBidi", kBidi, "Bidi_Control"},
    {"kInvisible", kInvisible,
     "Default_Ignorable_Code_Point, a space other than U+0020 and the typographic ones, a blank filler"},
    {"kControl", kControl, "C0, C1 and DEL, except TAB, LF, FF and CR"},
    {"kNonchar", kNonchar, "Noncharacter_Code_Point"},
    {"kUnassigned", kUnassigned, "no age"},
    {"kPrivate", kPrivate, "Co"},
    {"kWord", kWord, "a letter, mark or decimal digit, or a look-alike of an ASCII letter or digit"},
    {"kPictographic", kPictographic, "Extended_Pictographic"},
    {"kSkeleton", kSkeleton, "a visible word character above ASCII whose skeleton is ASCII"},
    {"kWide", kWide, "East_Asian_Width W or F: two columns on a terminal"},
    {"kZeroWidth", kZeroWidth, "Mn or Me: no column of its own"},
    {"kUnprintable", kUnprintable, "not a letter, mark, number, punctuation, symbol or U+0020"},
    {"kBlank", kBlank, "Zs"},
    {"kAsciiWord", kAsciiWord, "an ASCII letter or digit"},
    {"kUnlike", kUnlike, "a word character above ASCII that does not look like ASCII"},
    {"kLoneControl", kLoneControl, "below U+0020 without kControl: tab, line feed, form feed, carriage return"},
};
// One name per bit, in bit order, every bit of the 16-bit flags named.
static_assert([] {
    // Entry i must hold bit i: kWord stands at index 6 and is 1 << 6 = 64. An entry that is moved,
    // left out or doubled stops the build here.
    for (std::size_t i = 0; i < std::size(kFlagNames); ++i) {
        if (kFlagNames[i].bits != 1u << i) return false;
    }
    return std::size(kFlagNames) == 16;
}());
// Masks join several bits, so they stay out of kFlagNames, whose entries must be single bits.
// kShown comes to 63 (0x003F), and kClassFlags adds kPictographic to it: 63 + 128 = 191 (0x00BF).
constexpr FlagName kFlagMasks[] = {
    {"kShown", kBidi | kInvisible | kControl | kNonchar | kUnassigned | kPrivate, "a class of its own"},
    {"kClassFlags", kBidi | kInvisible | kControl | kNonchar | kUnassigned | kPrivate | kPictographic,
     "a class of its own, or a pictograph: not for the plain run"},
};

// Code points per block of the second stage.
constexpr CodePoint kBlock = 128;

// Script sets are bit sets of this many 64-bit words.
constexpr std::size_t kSetWords = 4;
using ScriptSet = std::array<std::uint64_t, kSetWords>;

// Script sets that stand for writing systems mixing scripts; a code point of
// one of their scripts belongs to them too, so that a Japanese word of Han
// and kana, or a Korean word of Hangul and Han, keeps one script.
const std::vector<std::pair<std::string, std::vector<std::string>>> kWritingSystems = {
    {"Hanb", {"Hani", "Bopo"}},
    {"Jpan", {"Hani", "Hira", "Kana"}},
    {"Kore", {"Hani", "Hang"}},
};

// Sets `bit` on the code points that `file` lists under `property`, leaving the other bits as they
// are. The vector comes in by value and goes back as the result, so a caller moves its flags in
// and assigns them again without a copy.
std::vector<std::uint16_t> listFlags(const UcdFile& file, std::string_view property, std::uint16_t bit,
                                     std::vector<std::uint16_t> flags, std::int64_t want, Checker& check) {
    // Counts code points as they are listed, whether or not the bit was set before. A bit that has
    // a second source therefore does not disturb the comparison with `want`.
    std::int64_t n = 0;
    for (const Record& rec : file.records()) {
        if (rec.fields[0] != property) {
            continue;
        }
        for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
            flags[static_cast<std::size_t>(c)] |= bit;
            ++n;
        }
    }
    check.equal("check", std::string(property) + " code points", n, want);
    return flags;
}

// Reads one to six upper-case hex digits and answers -1 for anything else, lower-case digits
// included: "0061" gives 97, "" and "00e9" give -1. Six digits reach 0xFFFFFF, so a result may
// still lie above the last code point; hexList tests for that.
CodePoint hexValue(std::string_view s) {
    CodePoint v = 0;
    if (s.empty() || s.size() > 6) {
        return -1;
    }
    for (char ch : s) {
        int d = -1;
        if (ch >= '0' && ch <= '9') {
            d = ch - '0';
        } else if (ch >= 'A' && ch <= 'F') {
            d = ch - 'A' + 10;
        }
        if (d < 0) {
            return -1;
        }
        v = v * 16 + d;
    }
    return v;
}

// "0061 0301": code points separated by spaces.
std::vector<CodePoint> hexList(const UcdFile& file, int line, std::string_view s) {
    std::vector<CodePoint> out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Without a further space, find gives npos and min turns it into the end of the string.
        // pos then becomes size + 1, which ends the loop.
        const auto end = std::min(s.find(' ', pos), s.size());
        // Two spaces in a row, or one at either end, give an empty piece that is skipped. An empty
        // string thus gives an empty list and no failure.
        if (end > pos) {
            const CodePoint c = hexValue(s.substr(pos, end - pos));
            if (c < 0 || c > kMaxCodePoint) {
                file.fail(line, "malformed code point list \"" + std::string(s) + "\"");
            }
            out.push_back(c);
        }
        pos = end + 1;
    }
    return out;
}

// Canonical decompositions from UnicodeData.txt, which has no version
// header of its own; field 5 without a <tag> is canonical.
std::map<CodePoint, std::vector<CodePoint>> canonicalDecompositions(const std::filesystem::path& dir) {
    std::ifstream in(dir / "UnicodeData.txt", std::ios::binary);
    if (!in) {
        throw Failure((dir / "UnicodeData.txt").string() + ": cannot open");
    }
    std::map<CodePoint, std::vector<CodePoint>> out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t pos = 0;
        while (true) {
            const auto semi = line.find(';', pos);
            // For the last field semi is npos, and the length semi - pos is then far larger than
            // what is left; substr cuts it to the rest of the line.
            fields.push_back(line.substr(pos, semi - pos));
            if (semi == std::string::npos) {
                break;
            }
            pos = semi + 1;
        }
        // The size test has to come first, since a short line has no field 5. Code points left out
        // here are missing from the map, which decompose reads as "stands for itself".
        if (fields.size() < 6 || fields[5].empty() || fields[5][0] == '<') {
            continue;
        }
        std::vector<CodePoint> parts;
        std::size_t p = 0;
        const std::string& d = fields[5];
        while (p < d.size()) {
            const auto end = std::min(d.find(' ', p), d.size());
            parts.push_back(hexValue(std::string_view(d).substr(p, end - p)));
            p = end + 1;
        }
        // The key is the code point of field 0, the value its direct decomposition, one level
        // deep. Parts that can be split further are followed up by decompose.
        out[hexValue(fields[0])] = std::move(parts);
    }
    return out;
}

// Appends the full canonical decomposition of c to `out` without clearing it, so calls for several
// code points build one sequence. It recurses because a part may itself decompose: U+01D5 gives
// U+00DC U+0304, and U+00DC gives U+0055 U+0308, so the result is 0055 0308 0304.
void decompose(const std::map<CodePoint, std::vector<CodePoint>>& dm, CodePoint c, std::vector<CodePoint>& out) {
    const auto it = dm.find(c);
    if (it == dm.end()) {
        out.push_back(c);
        return;
    }
    for (CodePoint part : it->second) {
        decompose(dm, part, out);
    }
}

// `digits` is a minimum width: hex(0x41, 4) gives 0x0041, while hex(0x1F600, 4) keeps its five
// digits. A 64-bit value needs at most 2 + 16 characters and the terminator, well within the
// buffer.
std::string hex(std::uint64_t v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

// Writes `values` as a constexpr array, wrapped at 100 columns.
template <class T>
void emitArray(Source& src, std::string_view type, std::string_view name, const std::vector<T>& values, int digits) {
    // With `digits` above 0 the values are written in hex padded to that width, with 0 in decimal.
    std::string text = "constexpr " + std::string(type) + " " + std::string(name) + "[] = {\n   ";
    std::size_t column = 3;
    for (const T& v : values) {
        // An item carries its leading space and trailing comma, so its size is the width it takes
        // on the line. Together with the three-space indent the space puts the first item at
        // column four.
        std::string item(1, ' ');
        item.append(digits > 0 ? hex(static_cast<std::uint64_t>(v), digits) : std::to_string(v)).push_back(',');
        // The break comes before the item that would pass column 100. Nothing has to be taken back
        // from the text, and no line ends in a space.
        if (column + item.size() > 100) {
            text += "\n   ";
            column = 3;
        }
        text += item;
        column += item.size();
    }
    text += "\n};\n";
    src.raw(text);
}

}  // namespace

// Builds check.inc. The order of the steps matters: the skeleton loop reads the class flags and
// adds kWord and kSkeleton, the flags derived from those two come after it, and the info table is
// numbered once flags and script sets are final. A step that changes `flags` must therefore stand
// before the info table.
void buildCheckData(Context& ctx, const std::filesystem::path& dir) {
    constexpr std::size_t kSize = static_cast<std::size_t>(kMaxCodePoint) + 1;
    std::vector<std::uint16_t> flags(kSize, 0);

    // General category: controls, private use, word characters, spaces.
    const UcdFile& gcFile = ctx.file("extracted/DerivedGeneralCategory.txt");
    // Code points the file does not list keep "Cn". No entry starts out empty, which the tests of
    // g[0] below rely on.
    std::vector<std::string> gc(kSize, "Cn");
    for (const Record& rec : gcFile.records()) {
        for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
            gc[static_cast<std::size_t>(c)] = rec.fields[0];
        }
    }
    for (std::size_t c = 0; c < kSize; ++c) {
        const std::string& g = gc[c];
        // The four controls left out here get kLoneControl near the end. U+000B is not among them
        // and counts as kControl.
        if (g == "Cc" && c != 0x09 && c != 0x0A && c != 0x0C && c != 0x0D) {
            flags[c] |= kControl;
        }
        if (g == "Co") {
            flags[c] |= kPrivate;
        }
        if (g[0] == 'L' || g[0] == 'M' || g == "Nd") {
            flags[c] |= kWord;
        }
        // The spaces of ordinary typography (no-break, narrow no-break,
        // figure, ideographic) are not taken as invisible.
        if (g == "Zs" && c != 0x20 && c != 0xA0 && c != 0x202F && c != 0x2007 && c != 0x3000) {
            flags[c] |= kInvisible;
        }
        // Takes in the spaces passed over just above: U+2003 has kInvisible and kBlank, U+00A0 has
        // kBlank without kInvisible.
        if (g == "Zs") {
            flags[c] |= kBlank;
        }
        if (g == "Mn" || g == "Me") {
            flags[c] |= kZeroWidth;
        }
        // The categories left are those beginning with C or Z, so controls, format characters,
        // unassigned code points and separators get the flag. U+0020 is the one separator spared.
        if (std::string_view("LMNPS").find(g[0]) == std::string_view::npos && c != 0x20) {
            flags[c] |= kUnprintable;
        }
    }
    // Widths for the line cuts: every printable code point is listed.
    for (const Record& rec : ctx.file("EastAsianWidth.txt").records()) {
        if (rec.fields[0] != "W" && rec.fields[0] != "F") {
            continue;
        }
        for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
            flags[static_cast<std::size_t>(c)] |= kWide;
        }
    }
    // A braille blank shows nothing, like the Hangul fillers (which are
    // default ignorable already).
    flags[0x2800] |= kInvisible;

    // Age: every code point DerivedAge.txt does not list is unassigned.
    std::vector<bool> aged(kSize, false);
    for (const Record& rec : ctx.file("DerivedAge.txt").records()) {
        for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
            aged[static_cast<std::size_t>(c)] = true;
        }
    }
    std::int64_t unassigned = 0;
    for (std::size_t c = 0; c < kSize; ++c) {
        if (!aged[c]) {
            flags[c] |= kUnassigned;
            ++unassigned;
        }
    }
    // 312455 is the number of code points that have an age, so the expected count is 1114112 -
    // 312455 = 801657. Like the other counts, it belongs to one version of the data and changes
    // with it.
    ctx.check.equal("check", "unassigned code points", unassigned, 0x110000 - 312455);

    flags = listFlags(ctx.file("PropList.txt"), "Bidi_Control", kBidi, std::move(flags), 12, ctx.check);
    flags = listFlags(ctx.file("PropList.txt"), "Noncharacter_Code_Point", kNonchar, std::move(flags), 66, ctx.check);
    // Adds to the kInvisible bits already set for spaces and the braille blank. The 4174 covers
    // this property alone, not the total of code points with the bit.
    flags = listFlags(ctx.file("DerivedCoreProperties.txt"), "Default_Ignorable_Code_Point", kInvisible,
                      std::move(flags), 4174, ctx.check);
    flags = listFlags(ctx.file("emoji/emoji-data.txt"), "Extended_Pictographic", kPictographic, std::move(flags), 2830,
                      ctx.check);

    // Scripts: bit numbers in alias order, then the writing systems.
    std::vector<std::string> scripts;
    // Long script name to short alias, such as "Latin" to "Latn". Scripts.txt uses the long names
    // and ScriptExtensions.txt the short ones; all sets below are built from the short ones.
    std::map<std::string, std::string> shortOf;
    for (const Line& line : ctx.file("PropertyValueAliases.txt").lines()) {
        if (line.fields[0] != "sc" || line.fields.size() < 3) {
            continue;
        }
        shortOf[line.fields[2]] = line.fields[1];
        // Common, Inherited and Unknown get an alias but no bit. bitOf would throw on them, so the
        // loops below must pass over them before they call it.
        if (line.fields[1] != "Zyyy" && line.fields[1] != "Zinh" && line.fields[1] != "Zzzz") {
            scripts.push_back(line.fields[1]);
        }
    }
    for (const auto& [system, parts] : kWritingSystems) {
        scripts.push_back(system);
    }
    // A script's bit number is its place in this sorted list, and the names are written out in the
    // same order. Nothing may be added or moved once bitOf has been used, or the sets would point
    // at other names.
    std::sort(scripts.begin(), scripts.end());
    // Four words of 64 bits give room for 256 scripts and writing systems together. Beyond that
    // kSetWords has to grow, and the emitted sets get longer with it.
    if (scripts.size() > kSetWords * 64) {
        throw Failure("check: too many scripts for the script sets");
    }
    const auto bitOf = [&](const std::string& s) -> std::size_t {
        const auto it = std::find(scripts.begin(), scripts.end(), s);
        if (it == scripts.end()) {
            throw Failure("check: unknown script " + s);
        }
        return static_cast<std::size_t>(it - scripts.begin());
    };
    // scx holds the scripts a code point may be written in, sc its single Script value. The script
    // sets come from scx, the recommended scripts from sc; both stay empty for code points
    // Scripts.txt does not list.
    std::vector<std::vector<std::string>> scx(kSize);
    std::vector<std::string> sc(kSize);
    const UcdFile& scriptsFile = ctx.file("Scripts.txt");
    for (const Record& rec : scriptsFile.records()) {
        const auto it = shortOf.find(rec.fields[0]);
        if (it == shortOf.end()) {
            scriptsFile.fail(rec.number, "unknown script " + rec.fields[0]);
        }
        for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
            // The script itself is the default extension. ScriptExtensions.txt has to be read
            // afterwards, because its lists replace this entry.
            scx[static_cast<std::size_t>(c)] = {it->second};
            sc[static_cast<std::size_t>(c)] = it->second;
        }
    }
    const UcdFile& extFile = ctx.file("ScriptExtensions.txt");
    std::int64_t extended = 0;
    for (const Record& rec : extFile.records()) {
        std::vector<std::string> names;
        std::size_t pos = 0;
        const std::string& f = rec.fields[0];
        while (pos < f.size()) {
            const auto end = std::min(f.find(' ', pos), f.size());
            if (end > pos) {
                names.push_back(f.substr(pos, end - pos));
            }
            pos = end + 1;
        }
        for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
            // Replaces the default instead of adding to it, so a code point listed here with
            // Script Common loses "Zyyy" and gets a real set below.
            scx[static_cast<std::size_t>(c)] = names;
            ++extended;
        }
    }
    ctx.check.equal("check", "Script_Extensions code points", extended, 741);

    // Distinct script sets; set 0 is every script (Common, Inherited and
    // Unknown code points go with any script).
    std::vector<ScriptSet> sets;
    ScriptSet all{};
    for (std::size_t b = 0; b < scripts.size(); ++b) {
        // Bit b sits in word b / 64 at place b % 64: script 70 is bit 6 of word 1. The sets below
        // are built the same way.
        all[b / 64] |= std::uint64_t{1} << (b % 64);
    }
    // The full set must go in first. setOf starts out as zeros, so a code point skipped in the
    // loop below gets every script without further work.
    sets.push_back(all);
    std::map<ScriptSet, std::uint16_t> setIndex{{all, 0}};
    std::vector<std::uint16_t> setOf(kSize, 0);
    for (std::size_t c = 0; c < kSize; ++c) {
        const auto& names = scx[c];
        if (names.empty() || (names.size() == 1 && (names[0] == "Zyyy" || names[0] == "Zinh"))) {
            continue;
        }
        ScriptSet s{};
        for (const std::string& n : names) {
            const std::size_t b = bitOf(n);
            s[b / 64] |= std::uint64_t{1} << (b % 64);
            // A Han character gets Hani, Hanb, Jpan and Kore, a Hiragana letter Hira and Jpan. The
            // intersection of the two is Jpan and not empty, which is how a mixed Japanese word
            // keeps one script.
            for (const auto& [system, parts] : kWritingSystems) {
                if (std::find(parts.begin(), parts.end(), n) != parts.end()) {
                    const std::size_t sb = bitOf(system);
                    s[sb / 64] |= std::uint64_t{1} << (sb % 64);
                }
            }
        }
        // sets.size() is read before the push, so a new set gets the index at which it is about to
        // be stored. For a set already known, emplace changes nothing and `it` points to the
        // earlier index.
        const auto [it, added] = setIndex.emplace(s, static_cast<std::uint16_t>(sets.size()));
        if (added) {
            sets.push_back(s);
        }
        setOf[c] = it->second;
    }

    // Recommended scripts: those with characters IdentifierStatus.txt
    // allows in identifiers (Common and Inherited aside), and the writing
    // systems made of them.
    const UcdFile& statusFile = ctx.file("security/IdentifierStatus.txt");
    ScriptSet recommended{};
    for (const Record& rec : statusFile.records()) {
        if (rec.fields[0] != "Allowed") {
            continue;
        }
        for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
            // Goes by the single Script value, not by the extensions: a mark shared by many
            // scripts does not make all of them recommended.
            const std::string& n = sc[static_cast<std::size_t>(c)];
            if (n.empty() || n == "Zyyy" || n == "Zinh") {
                continue;
            }
            const std::size_t b = bitOf(n);
            recommended[b / 64] |= std::uint64_t{1} << (b % 64);
        }
    }
    // The writing systems are set outright, since no code point has one of them as its Script
    // value. The 32 checked below therefore stands for 29 scripts and these three.
    for (const auto& [system, parts] : kWritingSystems) {
        const std::size_t b = bitOf(system);
        recommended[b / 64] |= std::uint64_t{1} << (b % 64);
    }
    std::int64_t recommendedCount = 0;
    for (std::uint64_t w : recommended) {
        recommendedCount += __builtin_popcountll(w);
    }
    ctx.check.equal("check", "recommended scripts", recommendedCount, 32);

    // Skeletons: NFD, each character to its prototype, NFD again; only
    // word characters above ASCII whose skeleton is printable ASCII.
    const auto dm = canonicalDecompositions(dir);
    const UcdFile& confusables = ctx.file("security/confusables.txt");
    std::map<CodePoint, std::vector<CodePoint>> prototype;
    for (const Record& rec : confusables.records(2)) {
        if (rec.lo != rec.hi) {
            confusables.fail(rec.number, "expected one source code point");
        }
        // Assignment by source code point: a second line for the same source would replace the
        // first, and the size checked below would count it once.
        prototype[rec.lo] = hexList(confusables, rec.number, rec.fields[0]);
    }
    ctx.check.equal("check", "confusable mappings", static_cast<std::int64_t>(prototype.size()), 6712);
    std::vector<std::uint32_t> skelCodePoints;
    // Holds one entry more than skelCodePoints. With the skeletons "a" and "rn" the pool is "arn"
    // and the starts are 0, 1, 3, so the end of a skeleton is the start of the next and the last
    // one needs no special case.
    std::vector<std::uint16_t> skelStart{0};
    std::string skelPool;
    std::int64_t alike = 0;
    for (CodePoint c = 0x80; c <= kMaxCodePoint; ++c) {
        // Word characters, and anything visible that may read as an ASCII
        // letter or digit.
        const std::uint16_t f = flags[static_cast<std::size_t>(c)];
        // Code points with one of these flags are passed over before any skeleton is built, so
        // kSkeleton never meets them and none of them is made a word character below.
        if ((f & (kInvisible | kBidi | kControl | kNonchar | kUnassigned | kPrivate | kBlank)) != 0) {
            continue;
        }
        // The letters of Latin-1 and Latin Extended-A spell ordinary words of
        // living languages ("cœur", "æble", "kapı") next to plain ASCII; they
        // are not taken as look-alikes.
        if (c < 0x180) {
            continue;
        }
        std::vector<CodePoint> nfd;
        // U+0430 has no decomposition and its prototype is U+0061, so its skeleton is "a" and it
        // is recorded. A letter with an accent splits here into base and mark; if the mark stays
        // in the skeleton, the ASCII test below drops the code point.
        decompose(dm, c, nfd);
        std::vector<CodePoint> mapped;
        for (CodePoint x : nfd) {
            const auto it = prototype.find(x);
            if (it == prototype.end()) {
                // A character without a prototype stands for itself, as the plain ASCII letters
                // out of a decomposition mostly do.
                mapped.push_back(x);
            } else {
                mapped.insert(mapped.end(), it->second.begin(), it->second.end());
            }
        }
        std::vector<CodePoint> skeleton;
        for (CodePoint x : mapped) {
            // A prototype may itself be a composed character, hence the second decomposition. The
            // ASCII test needs the fully split form.
            decompose(dm, x, skeleton);
        }
        const bool ascii = !skeleton.empty() && std::all_of(skeleton.begin(), skeleton.end(), [](CodePoint x) {
            // Space, the double quote and the backslash do not pass, nor does anything above 0x7E.
            // One such character in the skeleton is enough to drop the code point.
            return x >= 0x21 && x <= 0x7E && x != '"' && x != '\\';
        });
        if (!ascii) {
            continue;
        }
        // One ASCII letter or digit: a word character whatever its category
        // (letter numbers, symbols), so that it is watched inside words.
        const bool alnum = skeleton.size() == 1 && std::isalnum(static_cast<unsigned char>(skeleton[0])) != 0;
        // U+2160, a letter number, has the skeleton "l" and becomes a word character here; U+2161
        // has "ll" and is skipped. Code points that are already word characters are kept whatever
        // the length of their skeleton.
        if ((f & kWord) == 0) {
            if (!alnum) {
                continue;
            }
            flags[static_cast<std::size_t>(c)] |= kWord;
            ++alike;
        }
        // c rises through the loop, so this list comes out ascending without a sort. The entry
        // here and the one in skelStart must be added together, because a reader finds the
        // skeleton by the same index.
        skelCodePoints.push_back(static_cast<std::uint32_t>(c));
        flags[static_cast<std::size_t>(c)] |= kSkeleton;
        for (CodePoint x : skeleton) {
            skelPool += static_cast<char>(x);
        }
        skelStart.push_back(static_cast<std::uint16_t>(skelPool.size()));
    }
    ctx.check.equal("check", "look-alikes of ASCII letters and digits taken as word characters", alike, 113);
    // The offsets were cut to 16 bits while the pool was growing. The pool never shrinks, so
    // testing its final size is enough to catch a wrapped offset.
    if (skelPool.size() > 0xFFFF) {
        throw Failure("check: skeleton pool outgrows 16-bit offsets");
    }

    // What the plain run of the check asks of a character besides: an ASCII
    // letter or digit, a word character above ASCII that does not look like
    // ASCII, a control without a class of its own.
    for (std::size_t c = 0; c < kSize; ++c) {
        // This loop has to follow the skeleton loop, which still adds kWord and kSkeleton.
        if (c < 0x80 && (flags[c] & kWord) != 0) {
            flags[c] |= kAsciiWord;
        }
        // Word characters the skeleton loop passed over fall in here as well: U+00E9 lies below
        // 0x180, never gets kSkeleton and so becomes kUnlike.
        if (c >= 0x80 && (flags[c] & (kWord | kSkeleton)) == kWord) {
            flags[c] |= kUnlike;
        }
        if (c < 0x20 && (flags[c] & kControl) == 0) {
            flags[c] |= kLoneControl;
        }
    }

    // Each code point's (flags, set) pair as an index into one info table.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint16_t> infoIndex;
    std::vector<std::uint16_t> infoFlags;
    std::vector<std::uint16_t> infoSet;
    std::vector<std::uint16_t> infoOf(kSize);
    for (std::size_t c = 0; c < kSize; ++c) {
        // Many code points share the same flags and the same script set. Numbering the pairs keeps
        // one small index per code point in the second stage instead of two values.
        const std::pair<std::uint16_t, std::uint16_t> key{flags[c], setOf[c]};
        const auto [it, added] = infoIndex.emplace(key, static_cast<std::uint16_t>(infoFlags.size()));
        if (added) {
            infoFlags.push_back(key.first);
            infoSet.push_back(key.second);
        }
        infoOf[c] = it->second;
    }
    if (infoFlags.size() > 0xFFFF) {
        throw Failure("check: too many distinct code point kinds");
    }

    // Two stages: blocks of kBlock code points, identical blocks stored once.
    std::vector<std::uint16_t> stage1;
    std::vector<std::uint16_t> stage2;
    std::map<std::vector<std::uint16_t>, std::uint16_t> blockIndex;
    // kSize is 1114112, a multiple of 128, so the loop cuts 8704 full blocks and the end iterator
    // never passes the end of infoOf.
    for (std::size_t b = 0; b < kSize; b += kBlock) {
        std::vector<std::uint16_t> block(infoOf.begin() + static_cast<std::ptrdiff_t>(b),
                                         infoOf.begin() + static_cast<std::ptrdiff_t>(b + kBlock));
        // The number is the count of distinct blocks so far, which is also the block's place in
        // stage2 in units of 128. A lookup is stage2[stage1[c / 128] * 128 + c % 128]: U+0915 is
        // 2325, so entry 18 of the first stage and place 21 in the block.
        const auto [it, added] = blockIndex.emplace(block, static_cast<std::uint16_t>(blockIndex.size()));
        if (added) {
            stage2.insert(stage2.end(), block.begin(), block.end());
        }
        stage1.push_back(it->second);
    }

    Source src("check", kUcdVersion,
               {gcFile.name(), "EastAsianWidth.txt", "DerivedAge.txt", "PropList.txt", "DerivedCoreProperties.txt",
                "emoji/emoji-data.txt", "PropertyValueAliases.txt", scriptsFile.name(), extFile.name(),
                confusables.name(), "UnicodeData.txt", statusFile.name()});
    src.raw("\n// Code points per block of the second stage.\nconstexpr std::int32_t kBlock = " +
            std::to_string(kBlock) + ";\n");
    std::string flagText = "\n// The flag bits of kInfoFlags, and masks of them.\nnamespace flags {\n";
    const auto name = [&](const FlagName& f) {
        flagText +=
            "// " + std::string(f.what) + "\nconstexpr std::uint16_t " + f.name + " = " + hex(f.bits, 4) + ";\n";
    };
    std::for_each(std::begin(kFlagNames), std::end(kFlagNames), name);
    std::for_each(std::begin(kFlagMasks), std::end(kFlagMasks), name);
    flagText += "}  // namespace flags\n";
    src.raw(flagText);
    src.raw("\n// First stage: the block of each kBlock code points.\n");
    emitArray(src, "std::uint16_t", "kStage1", stage1, 0);
    src.raw("\n// Second stage: an info index per code point.\n");
    emitArray(src, "std::uint16_t", "kStage2", stage2, 0);
    src.raw("\n// Info: class flags and script set of a kind of code point.\n");
    // Three digits are the minimum: kWord alone is written 0x040, kLoneControl with its higher
    // bits in four digits.
    emitArray(src, "std::uint16_t", "kInfoFlags", infoFlags, 3);
    emitArray(src, "std::uint16_t", "kInfoSet", infoSet, 0);
    src.raw("\n// Script names of the set bits, sorted by bytes.\n");
    Pool names;
    names.labels = scripts;
    src.pool("Script", names, "Script short aliases and writing systems, one per bit");
    src.raw("\n// Script sets, " + std::to_string(kSetWords) + " words each; set 0 holds every script.\n");
    // The sets are laid end to end, so set i takes the words from 4 * i to 4 * i + 3. The numbers
    // in kInfoSet count sets, not words.
    std::vector<std::uint64_t> words;
    for (const ScriptSet& s : sets) {
        words.insert(words.end(), s.begin(), s.end());
    }
    emitArray(src, "std::uint64_t", "kScriptSets", words, 16);
    src.raw("\n// The recommended scripts, as a script set.\n");
    emitArray(src, "std::uint64_t", "kRecommendedScripts",
              std::vector<std::uint64_t>(recommended.begin(), recommended.end()), 16);
    src.raw(
        "\n// Word characters above ASCII whose skeleton is ASCII, ascending, and\n"
        "// their skeletons: code point i has kSkeletonPool[kSkeletonStart[i]..kSkeletonStart[i + 1]].\n");
    emitArray(src, "std::uint32_t", "kSkeletonCodePoints", skelCodePoints, 4);
    emitArray(src, "std::uint16_t", "kSkeletonStart", skelStart, 0);
    src.raw("constexpr char kSkeletonPool[] = " + Source::literal(skelPool) + ";\n");
    ctx.outputs["check.inc"] = src.finish();
}

// Gathers the pairs of both files in one ordered set, which sorts them and merges a pair listed
// twice. The counts are taken per line and file before merging, so they can add up to more than
// the emitted table holds.
void buildVariants(Context& ctx) {
    // Sequences as base * 2^21 + selector, ascending.
    std::set<std::uint64_t> keys;
    std::vector<std::string> sources;
    std::int64_t counts[2] = {0, 0};
    // Index of the current file in `counts`. It follows the order of the names in the loop below,
    // on which the two checks at the end depend.
    int k = 0;
    for (const char* name : {"StandardizedVariants.txt", "emoji/emoji-variation-sequences.txt"}) {
        const UcdFile& file = ctx.file(name);
        sources.push_back(file.name());
        for (const Line& line : file.lines()) {
            const std::vector<CodePoint> seq = hexList(file, line.number, line.fields[0]);
            // The key has room for exactly two code points, so a longer or shorter sequence is
            // refused and not cut.
            if (seq.size() != 2) {
                file.fail(line.number, "expected a base and a selector");
            }
            // 2^21 is above the last code point 0x10FFFF, so the selector never reaches into the
            // base's bits, and keys sort by base, then selector. Base U+0023 with U+FE0E gives
            // 0x4600000 + 0xFE0E = 0x460FE0E.
            keys.insert(static_cast<std::uint64_t>(seq[0]) << 21 | static_cast<std::uint64_t>(seq[1]));
            ++counts[k];
        }
        ++k;
    }
    ctx.check.equal("variants", "standardized variation sequences", counts[0], 1437);
    ctx.check.equal("variants", "emoji variation sequences", counts[1], 742);
    Source src("variants", kUcdVersion, sources);
    src.raw("\n// Variation sequences as base * 2^21 + selector, ascending.\n");
    emitArray(src, "std::uint64_t", "kSequences", std::vector<std::uint64_t>(keys.begin(), keys.end()), 10);
    ctx.outputs["variants.inc"] = src.finish();
}

}  // namespace tablegen
