// The measures' per-code-point data: grapheme cluster break, Indic conjunct
// break, Extended_Pictographic, word break, whether the code point is a
// letter or number, its width in columns when it stands alone, its
// canonical combining class and its four quick-check values. Few distinct
// combinations ("kinds") occur, so a code point maps to its kind through a
// two-stage table: block number by high bits, kind index by low bits.
#include <array>
#include <cstdio>
#include <map>
#include <tuple>

#include "context.hpp"

namespace tablegen {
namespace {

// Also written into the table, so a lookup shifts by the same amount. The row lengths further down
// count on 128 entries per block.
constexpr int kShift = 7;  // code points per block: 128
constexpr int kBlock = 1 << kShift;
constexpr int kSize = kMaxCodePoint + 1;

// The values of each property in the order of their numbers.
const std::vector<std::string> kGcbValues = {
    "Other",   "CR",          "LF", "Control", "Extend", "ZWJ", "Regional_Indicator",
    "Prepend", "SpacingMark", "L",  "V",       "T",      "LV",  "LVT"};
// Runs parallel to kGcbValues: valueNumber stores a position in that list, and the constant
// emitted for it takes its name from the same position here. An insertion in one list needs the
// same insertion in the other.
const std::vector<std::string> kGcbNames = {"Other",   "CR",          "LF", "Control", "Extend", "ZWJ", "RI",
                                            "Prepend", "SpacingMark", "L",  "V",       "T",      "LV",  "LVT"};
// These values can serve as parts of constant names as they are, so one list does for both reading
// and writing. "None" must stay first, as 0 is what unlisted code points keep.
const std::vector<std::string> kIncbValues = {"None", "Linker", "Consonant", "Extend"};
const std::vector<std::string> kWbValues = {"Other",
                                            "CR",
                                            "LF",
                                            "Newline",
                                            "Extend",
                                            "ZWJ",
                                            "Regional_Indicator",
                                            "Format",
                                            "Katakana",
                                            "Hebrew_Letter",
                                            "ALetter",
                                            "Single_Quote",
                                            "Double_Quote",
                                            "MidNumLet",
                                            "MidLetter",
                                            "MidNum",
                                            "Numeric",
                                            "ExtendNumLet",
                                            "WSegSpace"};
// The same values in the same order as kWbValues, shortened or without underscores, to follow the
// prefix kWb.
const std::vector<std::string> kWbNames = {"Other",   "CR",          "LF",           "Newline",   "Extend",
                                           "ZWJ",     "RI",          "Format",       "Katakana",  "HebrewLetter",
                                           "ALetter", "SingleQuote", "DoubleQuote",  "MidNumLet", "MidLetter",
                                           "MidNum",  "Numeric",     "ExtendNumLet", "WSegSpace"};

// Answers the position of `value` in `values`, which becomes its number in the table. Reordering a
// list therefore renumbers the generated data and its constants together.
std::uint8_t valueNumber(const UcdFile& file, const Record& rec, const std::string& value,
                         const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == value) {
            return static_cast<std::uint8_t>(i);
        }
    }
    file.fail(rec.number, "unknown value \"" + value + "\"");
}

// Sets `out[c]` for every code point of the lines of `file` whose field
// `field` passes `take`, to what `value` answers; answers the lines used.
template <class Take, class Value>
int fill(const UcdFile& file, std::vector<std::uint8_t>& out, Take take, Value value) {
    // Counts records, not code points, so the checks below compare numbers of lines.
    int used = 0;
    for (const Record& rec : file.records()) {
        if (!take(rec)) {
            continue;
        }
        ++used;
        const std::uint8_t v = value(rec);
        // Overwrites what an earlier call left in `out`. Where two calls fill the same vector, the
        // later one wins, and buildSegment uses that for the widths.
        for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
            out[static_cast<std::size_t>(c)] = v;
        }
    }
    return used;
}

// Everything the measures know of a code point. A new field has to be added in four more places:
// key(), the initializer in buildSegment, the emitted struct and the row format, the last three in
// the same order.
struct Kind {
    std::uint8_t gcb, incb, wb, ccc, width, qc, extPict, wordy;
    // Covers all eight fields. A field left out would let code points that differ in it share a
    // kind, and the later ones would take the value of the first.
    auto key() const { return std::make_tuple(gcb, incb, wb, ccc, width, qc, extPict, wordy); }
};

}  // namespace

// Fills one vector per property, folds them into kinds, cuts those into blocks and writes
// segment.inc. `ccc` comes from the caller and must have an entry for each code point up to
// U+10FFFF, since it is indexed like the vectors made here.
void buildSegment(Context& ctx, const std::vector<std::uint8_t>& ccc) {
    const UcdFile& gcbFile = ctx.file("auxiliary/GraphemeBreakProperty.txt");
    const UcdFile& wbFile = ctx.file("auxiliary/WordBreakProperty.txt");
    const UcdFile& core = ctx.file("DerivedCoreProperties.txt");
    const UcdFile& emoji = ctx.file("emoji/emoji-data.txt");
    const UcdFile& gc = ctx.file("extracted/DerivedGeneralCategory.txt");
    const UcdFile& eaw = ctx.file("EastAsianWidth.txt");
    const UcdFile& qcFile = ctx.file("DerivedNormalizationProps.txt");
    const std::size_t n = kSize;
    auto all = [](const Record&) { return true; };

    // The starting values are what unlisted code points keep: "Other" or "None" for the breaks,
    // yes in all four quick checks, and one column of width.
    std::vector<std::uint8_t> gcb(n, 0), incb(n, 0), wb(n, 0), extPict(n, 0), wordy(n, 0), width(n, 1), qc(n, 0);
    const int gcbLines =
        fill(gcbFile, gcb, all, [&](const Record& r) { return valueNumber(gcbFile, r, r.fields[0], kGcbValues); });
    const int wbLines =
        fill(wbFile, wb, all, [&](const Record& r) { return valueNumber(wbFile, r, r.fields[0], kWbValues); });
    // InCB lines carry their value in a second field. The size test in the filter is what lets
    // valueNumber read fields[1].
    const int incbLines = fill(
        core, incb, [](const Record& r) { return r.fields[0] == "InCB" && r.fields.size() > 1; },
        [&](const Record& r) { return valueNumber(core, r, r.fields[1], kIncbValues); });
    const int pictLines = fill(
        emoji, extPict, [](const Record& r) { return r.fields[0] == "Extended_Pictographic"; },
        [](const Record&) { return std::uint8_t{1}; });
    const int wordyLines = fill(
        gc, wordy, [](const Record& r) { return r.fields[0][0] == 'L' || r.fields[0][0] == 'N'; },
        [](const Record&) { return std::uint8_t{1}; });
    // Wide and fullwidth characters take two columns; controls, marks and
    // default-ignorable characters none.
    fill(
        eaw, width, [](const Record& r) { return r.fields[0] == "W" || r.fields[0] == "F"; },
        [](const Record&) { return std::uint8_t{2}; });
    // The zero widths must come after the wide ones. U+302A is both wide and a mark: it gets 2
    // first and then 0. U+3164, wide and default ignorable, ends at 0 through the next call.
    fill(
        gc, width, [](const Record& r) { return r.fields[0] == "Cc" || r.fields[0][0] == 'M'; },
        [](const Record&) { return std::uint8_t{0}; });
    const int ignorableLines = fill(
        core, width, [](const Record& r) { return r.fields[0] == "Default_Ignorable_Code_Point"; },
        [](const Record&) { return std::uint8_t{0}; });
    // The place in this list sets the bits: form f takes bits 2 * f and 2 * f + 1 of qc. The
    // comment on qc in the emitted struct states the same order.
    const char* forms[] = {"NFC_QC", "NFD_QC", "NFKC_QC", "NFKD_QC"};
    for (int f = 0; f < 4; ++f) {
        for (const Record& rec : qcFile.records()) {
            if (rec.fields[0] != forms[f] || rec.fields.size() < 2) {
                continue;
            }
            const unsigned v = rec.fields[1] == "M" ? 1 : rec.fields[1] == "N" ? 2 : 0;
            for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
                // The forms use separate bits, so OR joins them. U+00C0 is "N" in NFD and NFKD and
                // yes in the other two: 2 << 2 is 8 and 2 << 6 is 128, together 136.
                qc[static_cast<std::size_t>(c)] |= static_cast<std::uint8_t>(v << (2 * f));
            }
        }
    }
    ctx.check.equal("segment", "Grapheme_Cluster_Break lines", gcbLines, 1435);
    ctx.check.equal("segment", "Word_Break lines", wbLines, 1449);
    ctx.check.equal("segment", "InCB lines", incbLines, 515);
    ctx.check.equal("segment", "Extended_Pictographic lines", pictLines, 455);
    ctx.check.equal("segment", "letter and number lines", wordyLines, 2147);
    ctx.check.equal("segment", "Default_Ignorable_Code_Point lines", ignorableLines, 27);

    // Kinds numbered in order of first appearance; kind 0 is U+0000's.
    std::map<decltype(Kind{}.key()), std::size_t> index;
    std::vector<Kind> kinds;
    std::vector<std::uint16_t> kindOf(n);
    for (std::size_t c = 0; c < n; ++c) {
        Kind k{gcb[c], incb[c], wb[c], ccc[c], width[c], qc[c], extPict[c], wordy[c]};
        // kinds.size() is read before the push, so a new kind gets the index it is about to have.
        // The map serves the search, the vector keeps the order of first appearance for the
        // output.
        auto [it, added] = index.emplace(k.key(), kinds.size());
        if (added) {
            kinds.push_back(k);
        }
        kindOf[c] = static_cast<std::uint16_t>(it->second);
    }
    // kStage2 is emitted as std::uint8_t, whose highest index is 255. The vectors here hold 16
    // bits, so without this test a larger number would show up first in the generated file.
    if (kinds.size() > 256) {
        throw Failure("segment: " + std::to_string(kinds.size()) + " kinds do not fit one byte");
    }
    std::map<std::vector<std::uint16_t>, std::size_t> blockIndex;
    std::vector<std::vector<std::uint16_t>> blocks;
    std::vector<std::size_t> stage1;
    // 1114112 / 128 leaves no rest, so 8704 full blocks cover all code points.
    for (std::size_t b = 0; b < n / kBlock; ++b) {
        std::vector<std::uint16_t> block(kindOf.begin() + static_cast<std::ptrdiff_t>(b * kBlock),
                                         kindOf.begin() + static_cast<std::ptrdiff_t>((b + 1) * kBlock));
        // Equal blocks are stored once, and with 285 of them the second stage has 36480 entries
        // instead of 1114112. A lookup is kStage2[kStage1[c >> 7] * 128 + (c & 127)].
        auto [it, added] = blockIndex.emplace(block, blocks.size());
        if (added) {
            blocks.push_back(block);
        }
        stage1.push_back(it->second);
    }
    ctx.check.equal("segment", "kinds", static_cast<std::int64_t>(kinds.size()), 168);
    ctx.check.equal("segment", "blocks", static_cast<std::int64_t>(blocks.size()), 285);
    // Two samples followed through the finished kinds: a Devanagari letter whose InCB must be 2,
    // the position of "Consonant" in kIncbValues, and the virama with combining class 9. They
    // would show vectors that were mixed up or shifted although the line counts agree.
    const Kind& ka = kinds[kindOf[0x0915]];
    ctx.check.equal("segment", "U+0915 InCB", ka.incb, 2);
    const Kind& kv = kinds[kindOf[0x094D]];
    ctx.check.equal("segment", "U+094D ccc", kv.ccc, 9);

    Source src("segment", kUcdVersion,
               {gcbFile.name(), wbFile.name(), core.name(), emoji.name(), gc.name(), eaw.name(), qcFile.name(),
                "UnicodeData.txt"});
    std::string text;
    // Writes a constant per name with its position as the value, for example kGcbLF = 2. These are
    // the numbers valueNumber stored.
    auto constants = [&](const char* prefix, const std::vector<std::string>& names, const char* what) {
        text += std::string("\n// ") + what + "\n";
        for (std::size_t i = 0; i < names.size(); ++i) {
            text +=
                "inline constexpr std::uint8_t k" + std::string(prefix) + names[i] + " = " + std::to_string(i) + ";\n";
        }
    };
    constants("Gcb", kGcbNames, "Grapheme_Cluster_Break values.");
    constants("Incb", kIncbValues, "Indic_Conjunct_Break values.");
    constants("Wb", kWbNames, "Word_Break values.");
    text +=
        "\n// What the measures need to know of a code point.\n"
        "struct Kind {\n"
        "    std::uint8_t gcb;      // a kGcb value\n"
        "    std::uint8_t incb;     // a kIncb value\n"
        "    std::uint8_t wb;       // a kWb value\n"
        "    std::uint8_t ccc;      // Canonical_Combining_Class\n"
        "    std::uint8_t width;    // columns when alone: 0 (control, mark, default ignorable), 1, 2 (wide)\n"
        "    std::uint8_t qc;       // quick checks, two bits per form from bit 0: NFC, NFD, NFKC, NFKD;\n"
        "                           // 0 yes, 1 maybe, 2 no\n"
        "    bool extPict;          // Extended_Pictographic\n"
        "    bool wordy;            // General_Category L* or N*\n"
        "};\n\n"
        "inline constexpr int kShift = " +
        std::to_string(kShift) +
        ";\n\n"
        "// Every distinct kind, numbered in order of first appearance.\n"
        "inline constexpr Kind kKinds[] = {\n";
    // Six numbers of up to three digits and two "false" make a row of about 50 characters, so the
    // buffer has room to spare. More fields in Kind use up that room.
    char buf[96];
    for (const Kind& k : kinds) {
        // The arguments must follow the field order of the struct text above, because the rows are
        // plain aggregate initializers.
        std::snprintf(buf, sizeof buf, "    {%u, %u, %u, %u, %u, %u, %s, %s},\n", k.gcb, k.incb, k.wb, k.ccc, k.width,
                      k.qc, k.extPict ? "true" : "false", k.wordy ? "true" : "false");
        text += buf;
    }
    text += "};\n\n// Block number of each run of 128 code points.\ninline constexpr std::uint16_t kStage1[] = {\n";
    for (std::size_t i = 0; i < stage1.size(); ++i) {
        text += (i % 16 == 0 ? "    " : " ") + std::to_string(stage1[i]) + ",";
        // The second condition closes a last row of fewer than 16 numbers, so the closing brace
        // starts a line of its own for any length.
        if (i % 16 == 15 || i + 1 == stage1.size()) {
            text += "\n";
        }
    }
    text += "};\n\n// Kind index of each code point of each block.\ninline constexpr std::uint8_t kStage2[] = {\n";
    for (const auto& block : blocks) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            text += (i % 32 == 0 ? "    " : " ") + std::to_string(block[i]) + ",";
            // 128 entries make four rows of 32, so a block ends with a line break and needs no
            // test for its last entry. A kShift below 5 would break that.
            if (i % 32 == 31) {
                text += "\n";
            }
        }
    }
    text += "};\n";
    src.raw(text);
    ctx.outputs["segment.inc"] = src.finish();
}

}  // namespace tablegen
