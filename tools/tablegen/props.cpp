// Property lists without labels: the emoji properties and the binary
// properties. Each list holds one entry per data line of its property.
#include <algorithm>
#include <cstdio>
#include <map>

#include "context.hpp"

namespace tablegen {
namespace {

// The figures one property list must show.
struct ListFacts {
    // Matched against the property field of the data lines, and also the key of the list in the
    // map that readLists returns.
    std::string name;
    std::string file;
    // Counts data lines as they stand in the file; neighbouring ranges that touch are not merged.
    std::int64_t entries;
    std::int64_t covered;
    // In the form hexRange gives: a single number for one code point, "lo..hi" otherwise.
    std::string first;
    std::string last;
};

// One entry per data line of `file` whose property field is `name`.
std::vector<Range> readList(const UcdFile& file, std::string_view name) {
    std::vector<Range> out;
    for (const Record& rec : file.records()) {
        if (rec.fields[0] == name) {
            // The label stays empty because the whole list belongs to one property. The line
            // number is kept for the overlap message of sortRanges.
            out.push_back(Range{rec.lo, rec.hi, {}, rec.number});
        }
    }
    sortRanges(file, out);
    return out;
}

// Counts the neighbours that touch without a gap: 0030..0039 followed by 003A is one pair. The
// list must be sorted. The figure shows that data lines were kept apart, since merging them would
// bring it to 0; empty and one-entry lists also give 0.
std::int64_t adjacentPairs(const std::vector<Range>& list) {
    std::int64_t n = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
        n += list[i].lo == list[i - 1].hi + 1;
    }
    return n;
}

// Reads and checks every list; answers them by name (sorted by bytes).
std::map<std::string, std::vector<Range>> readLists(Context& ctx, std::string_view table,
                                                    const std::vector<ListFacts>& facts) {
    // The order of this map decides the property numbers: emitLists walks it, so property i is the
    // i-th name by bytes and not the i-th line of the facts.
    std::map<std::string, std::vector<Range>> lists;
    for (const ListFacts& f : facts) {
        std::vector<Range> list = readList(ctx.file(f.file), f.name);
        const std::string what = std::string(table) + " " + f.name;
        ctx.check.equal(what, "entries", static_cast<std::int64_t>(list.size()), f.entries);
        ctx.check.equal(what, "covered code points", coveredCodePoints(list), f.covered);
        // front and back are undefined on an empty list; the entry count above has then already
        // been compared with the expected one.
        if (!list.empty()) {
            ctx.check.equal(what, "first entry", hexRange(list.front().lo, list.front().hi), f.first);
            ctx.check.equal(what, "last entry", hexRange(list.back().lo, list.back().hi), f.last);
        }
        // The list is moved into the map, so the checks that read it have to come before this
        // line.
        lists.emplace(f.name, std::move(list));
    }
    return lists;
}

std::vector<std::string> sourcesOf(const std::vector<ListFacts>& facts) {
    std::vector<std::string> out;
    for (const ListFacts& f : facts) {
        if (std::find(out.begin(), out.end(), f.file) == out.end()) {
            out.push_back(f.file);
        }
    }
    return out;
}

// The property names (sorted by bytes) and their lists, all lists in one
// array: list i runs from kListStart[i] to kListStart[i + 1].
Pool emitLists(Source& src, const std::map<std::string, std::vector<Range>>& lists) {
    Pool names;
    // Begins with 0 and gains the running total after each list, so n lists give n + 1 numbers and
    // the last list has an end too. With the emoji figures the array is 0, 424, 434, 435, 486,
    // 788, 789: Emoji_Component, second by bytes, has its 10 entries from 424 up to but not
    // including 434.
    std::string starts = "constexpr std::uint16_t kListStart[] = {0";
    std::string entries;
    std::size_t total = 0;
    char buf[64];
    for (const auto& [name, list] : lists) {
        names.labels.push_back(name);
        // Puts the property name as a comment above its entries in the generated array; it has no
        // effect on the offsets.
        entries.append("    // ").append(name).push_back('\n');
        for (const Range& r : list) {
            std::snprintf(buf, sizeof buf, "    {0x%04X, 0x%04X},\n", static_cast<unsigned>(r.lo),
                          static_cast<unsigned>(r.hi));
            entries += buf;
        }
        total += list.size();
        starts.append(", ").append(std::to_string(total));
    }
    // The starts are written as std::uint16_t. They never decrease, so testing the final total
    // covers them all, and it happens before anything is added to the source.
    if (total > 0xFFFF) {
        throw Failure("property lists outgrow 16-bit offsets");
    }
    src.pool("Prop", names, "Property names, sorted by bytes; property i owns list i.");
    src.raw(starts +
            "};\n\n// One entry per data line, each list sorted by first code point.\n"
            "constexpr RangeEntry kLists[] = {\n" +
            entries + "};\n");
    // Returned so that a caller can number properties exactly as the emitted tables do.
    return names;
}

}  // namespace

// Checks the lists, first by their figures and then with closer looks at some of them, and writes
// them to emoji.inc. One of the six lists comes from PropList.txt, so the file is named per list
// and not once for all.
void buildEmoji(Context& ctx) {
    const std::string emoji = "emoji/emoji-data.txt";
    const std::vector<ListFacts> facts = {
        {"Emoji", emoji, 424, 1447, "0023", "1FAF9..1FAFA"},
        {"Emoji_Presentation", emoji, 302, 1228, "231A..231B", "1FAF9..1FAFA"},
        {"Emoji_Modifier", emoji, 1, 5, "1F3FB..1F3FF", "1F3FB..1F3FF"},
        {"Emoji_Modifier_Base", emoji, 51, 136, "261D", "1FAF9..1FAFA"},
        {"Emoji_Component", emoji, 10, 146, "0023", "E0020..E007F"},
        {"Regional_Indicator", "PropList.txt", 1, 26, "1F1E6..1F1FF", "1F1E6..1F1FF"},
    };
    const auto lists = readLists(ctx, "emoji", facts);
    // at throws when the name is not among the facts, so renaming a list there means renaming it
    // here as well.
    ctx.check.equal("emoji Emoji", "adjacent pairs", adjacentPairs(lists.at("Emoji")), 274);
    ctx.check.equal("emoji Emoji_Presentation", "adjacent pairs", adjacentPairs(lists.at("Emoji_Presentation")), 222);
    ctx.check.equal("emoji Emoji_Modifier_Base", "adjacent pairs", adjacentPairs(lists.at("Emoji_Modifier_Base")), 11);
    // This list is short enough to compare whole: its ten ranges are joined with single spaces and
    // matched as one text, which also catches a change in the middle that leaves the counts and
    // both ends alone.
    std::string components;
    for (const Range& r : lists.at("Emoji_Component")) {
        if (!components.empty()) {
            components += ' ';
        }
        components += hexRange(r.lo, r.hi);
    }
    ctx.check.equal("emoji Emoji_Component", "entries", components,
                    "0023 002A 0030..0039 200D 20E3 FE0F 1F1E6..1F1FF 1F3FB..1F3FF 1F9B0..1F9B3 "
                    "E0020..E007F");

    Source src("emoji", kUcdVersion, sourcesOf(facts));
    emitLists(src, lists);
    ctx.outputs["emoji.inc"] = src.finish();
}

// Writes the same data in two shapes: one list per property through emitLists, and one table of
// property sets per run of code points. Both number the properties by the names that emitLists
// returns.
void buildBinaryProperties(Context& ctx) {
    const std::string pl = "PropList.txt";
    const std::string dcp = "DerivedCoreProperties.txt";
    // The 32 properties, in the order the program knows them.
    const std::vector<ListFacts> facts = {
        {"White_Space", pl, 11, 25, "0009..000D", "3000"},
        {"Noncharacter_Code_Point", pl, 18, 66, "FDD0..FDEF", "10FFFE..10FFFF"},
        {"Deprecated", pl, 9, 15, "0149", "E0001"},
        {"Default_Ignorable_Code_Point", dcp, 27, 4174, "00AD", "E01F0..E0FFF"},
        {"Alphabetic", dcp, 1220, 160254, "0041..005A", "3D000..3FC3F"},
        {"Ideographic", pl, 26, 123244, "3006", "3D000..3FC3F"},
        {"Unified_Ideograph", pl, 16, 101997, "3400..4DBF", "31350..33479"},
        {"Math", dcp, 247, 2384, "002B", "1F8D0..1F8D8"},
        {"Hex_Digit", pl, 6, 44, "0030..0039", "FF41..FF46"},
        {"ASCII_Hex_Digit", pl, 3, 22, "0030..0039", "0061..0066"},
        {"Dash", pl, 24, 31, "002D", "10EAD"},
        {"Quotation_Mark", pl, 28, 30, "0022", "FF63"},
        {"Terminal_Punctuation", pl, 117, 293, "0021", "1DA87..1DA8A"},
        {"Sentence_Terminal", pl, 89, 172, "0021", "1DA88"},
        {"Variation_Selector", pl, 4, 260, "180B..180D", "E0100..E01EF"},
        {"Join_Control", pl, 1, 2, "200C..200D", "200C..200D"},
        {"Bidi_Control", pl, 4, 12, "061C", "2066..2069"},
        {"ID_Start", dcp, 789, 158739, "0041..005A", "3D000..3FC3F"},
        {"ID_Continue", dcp, 1437, 162100, "0030..0039", "E0100..E01EF"},
        {"XID_Start", dcp, 792, 158716, "0041..005A", "3D000..3FC3F"},
        {"XID_Continue", dcp, 1441, 162081, "0030..0039", "E0100..E01EF"},
        {"Pattern_Syntax", pl, 259, 2760, "0021..0023", "FE45..FE46"},
        {"Pattern_White_Space", pl, 6, 11, "0009..000D", "2029"},
        {"Cased", dcp, 180, 4797, "0041..005A", "1F170..1F189"},
        {"Lowercase", dcp, 711, 2740, "0061..007A", "1E922..1E943"},
        {"Uppercase", dcp, 678, 2026, "0041..005A", "1F170..1F189"},
        {"Changes_When_Casefolded", dcp, 649, 1582, "0041..005A", "1E900..1E921"},
        {"Grapheme_Base", dcp, 1819, 170464, "0020", "3D000..3FC3F"},
        {"Grapheme_Extend", dcp, 425, 2269, "0300..036F", "E0100..E01EF"},
        {"Soft_Dotted", pl, 36, 54, "0069..006A", "1E068"},
        {"Diacritic", pl, 274, 1334, "005E", "1E948..1E94A"},
        {"Extender", pl, 44, 63, "00B7", "1E944..1E946"},
    };
    const auto lists = readLists(ctx, "binprop", facts);
    ctx.check.equal("binprop Alphabetic", "adjacent pairs", adjacentPairs(lists.at("Alphabetic")), 445);
    ctx.check.equal("binprop Grapheme_Base", "adjacent pairs", adjacentPairs(lists.at("Grapheme_Base")), 909);

    Source src("binprop", kUcdVersion, sourcesOf(facts));
    const Pool names = emitLists(src, lists);

    // The same lists folded into one table for answering all properties of a
    // code point with one search: per code point the set of its properties
    // as bits (bit i: property i), runs of equal non-empty sets as entries.
    std::vector<std::uint32_t> sets(kMaxCodePoint + 1, 0);
    // Bit i is the position in names, so the bits agree with the lists: ASCII_Hex_Digit is bit 0
    // and Alphabetic bit 1, as "AS" sorts before "Al". The 32 properties fill bits 0 to 31
    // exactly; a 33rd would need a wider set type here, in the shift and in the emitted table.
    for (std::size_t i = 0; i < names.labels.size(); ++i) {
        for (const Range& r : lists.at(names.labels[i])) {
            // The last code point is included. Using |= keeps the bits that earlier properties
            // have set on the same code point.
            for (CodePoint c = r.lo; c <= r.hi; ++c) {
                sets[static_cast<std::size_t>(c)] |= 1u << i;
            }
        }
    }
    std::string entries;
    std::size_t count = 0;
    char buf[64];
    // Each pass handles one run of equal sets and resumes right behind it. If three code points in
    // a row hold the sets 3, 3 and 1, the first two become one entry and the third starts the
    // next.
    for (CodePoint c = 0; c <= kMaxCodePoint;) {
        CodePoint end = c;
        // Looks one code point ahead, so end has to stay below kMaxCodePoint; otherwise the read
        // would go past the last element of sets.
        while (end < kMaxCodePoint && sets[static_cast<std::size_t>(end) + 1] == sets[static_cast<std::size_t>(c)]) {
            ++end;
        }
        // Runs with an empty set are left out, which is why a search that finds no entry means no
        // property.
        if (sets[static_cast<std::size_t>(c)] != 0) {
            // Eight hexadecimal digits show all 32 bits, so the sets line up in the generated
            // table.
            std::snprintf(buf, sizeof buf, "    {0x%04X, 0x%04X, 0x%08X},\n", static_cast<unsigned>(c),
                          static_cast<unsigned>(end), sets[static_cast<std::size_t>(c)]);
            entries += buf;
            ++count;
        }
        c = end + 1;
    }
    src.raw(
        "\n// All properties of a code point in one search: the set of properties\n"
        "// (bit i: property i) over runs of code points with the same set.\n"
        "// Code points in no entry have no property.\n"
        "constexpr BasicRange<std::uint32_t> kSets[] = {\n" +
        entries + "};\n");
    ctx.outputs["binprop.inc"] = src.finish();
}

}  // namespace tablegen
