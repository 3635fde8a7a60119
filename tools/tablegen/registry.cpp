// The property registry: one entry per property the program knows, in the
// order the reports show them. An entry says how its table is made (for
// single-valued properties) and how the program shows it: its JSON keys,
// its text labels, whether it is shown per character and counted in the
// aggregate. From these entries the generator writes
//  - properties.inc: the Unicode version, the PropertyId of every property,
//    and the single-valued properties the code may name (kCategory, ...);
//  - registry.inc: those properties over their tables, and the descriptors.
// Adding a property is one entry here (plus a builder of its own when its
// table is not single-valued) and its tests.
#include <algorithm>
#include <set>

#include "context.hpp"

namespace tablegen {
namespace {

using Values = SingleTable::Values;

struct Entry {
    std::string id{};    // C++ name: PropertyId::<id>, and k<id> for a single-valued property
    std::string name{};  // the UCD's name
    std::string kind{};  // PropertyKind: Single, Age, Name, Set, QuickCheck
    // Per character (empty key: not shown per character): the JSON member,
    // the text label, the text shown without a value (empty: no line), and
    // whether the text shows "Long_Name (Short)".
    std::string recordKey{};
    std::string field{};
    std::string whenMissing{};
    bool fieldLongName = false;
    // In the aggregate (empty key: not counted): the JSON member, the text
    // heading, and what a histogram row shows beside its label (RowNames:
    // None, Long, Label).
    std::string countsKey{};
    std::string heading{};
    std::string rowNames = "None";
    // Single and Age: how the table is made.
    std::optional<SingleTable> table{};
    // Set: the functions answering the set of a code point and its labels,
    // and the header declaring them.
    std::string setOf{};
    std::string setLabels{};
    std::string header{};
    // QuickCheck: the form (0 NFC, 1 NFD, 2 NFKC, 3 NFKD).
    int form = -1;
};

// Facts of a table: entries, first and last entry, covered code points,
// distinct labels, long names, gaps (-1: not checked).
TableFacts facts(std::int64_t entries, std::string first, std::string last, std::int64_t covered, std::int64_t labels,
                 std::int64_t longNames = -1, std::int64_t gaps = -1) {
    return TableFacts{entries, std::move(first), std::move(last), covered, labels, longNames, gaps};
}

std::vector<Entry> registry() {
    std::vector<Entry> out;
    out.push_back({.id = "Age",
                   .name = "Age",
                   .kind = "Age",
                   .recordKey = "age",
                   .field = "Age",
                   .whenMissing = "<unassigned>",
                   .countsKey = "ages",
                   .heading = "Ages:",
                   .table = SingleTable{"age",
                                        "DerivedAge.txt",
                                        "",
                                        Values::kAsListed,
                                        {{"AsciiLabel", "ASCII"}},
                                        facts(1866, "0000..001F 1.1", "10FFFE..10FFFF 2.0", 312455, 29)}});
    out.push_back({.id = "Name", .name = "Name", .kind = "Name", .recordKey = "name", .field = "Name"});
    out.push_back({.id = "Category",
                   .name = "General_Category",
                   .kind = "Single",
                   .recordKey = "category",
                   .field = "Category",
                   .fieldLongName = true,
                   .countsKey = "categories",
                   .heading = "Categories:",
                   .rowNames = "Long",
                   .table = SingleTable{"category",
                                        "extracted/DerivedGeneralCategory.txt",
                                        "gc",
                                        Values::kOnlyUsedAliases,
                                        {},
                                        facts(4202, "0000..001F Cc", "10FFFE..10FFFF Cn", 0x110000, 30, 30)}});
    out.push_back({.id = "Block",
                   .name = "Block",
                   .kind = "Single",
                   .recordKey = "block",
                   .field = "Block",
                   .fieldLongName = true,
                   .countsKey = "blocks",
                   .heading = "Blocks:",
                   .table = SingleTable{"block",
                                        "Blocks.txt",
                                        "blk",
                                        Values::kLongNamesInFile,
                                        {{"DefaultLabel", "NB"}},
                                        facts(353, "0000..007F ASCII", "100000..10FFFF Sup_PUA_B", -1, 353, 354, 53)}});
    out.push_back({.id = "Script",
                   .name = "Script",
                   .kind = "Single",
                   .recordKey = "script",
                   .field = "Script",
                   .fieldLongName = true,
                   .countsKey = "scripts",
                   .heading = "Scripts:",
                   .rowNames = "Long",
                   .table = SingleTable{"script",
                                        "Scripts.txt",
                                        "sc",
                                        Values::kLongNamesInFile,
                                        {{"DefaultLabel", "Zzzz"}},
                                        facts(2321, "0000..001F Zyyy", "E0100..E01EF Zinh", -1, 177, 179)}});
    // UCD 18.0.0 lists the reserved code points of the CJK ideograph areas
    // explicitly (as "W"), which gives 2711 data lines.
    out.push_back({.id = "EastAsianWidth",
                   .name = "East_Asian_Width",
                   .kind = "Single",
                   .recordKey = "eaw",
                   .field = "Width",
                   .fieldLongName = true,
                   .countsKey = "eaw",
                   .heading = "Widths:",
                   .rowNames = "Long",
                   .table = SingleTable{"eaw",
                                        "EastAsianWidth.txt",
                                        "ea",
                                        Values::kAsListed,
                                        {{"DefaultLabel", "N"}},
                                        facts(2711, "0000..001F N", "100000..10FFFD A", -1, 6, 6)}});
    out.push_back({.id = "BidiClass",
                   .name = "Bidi_Class",
                   .kind = "Single",
                   .recordKey = "bidi",
                   .field = "Bidi",
                   .fieldLongName = true,
                   .countsKey = "bidi",
                   .heading = "Bidi classes:",
                   .rowNames = "Long",
                   .table = SingleTable{"bidi",
                                        "extracted/DerivedBidiClass.txt",
                                        "bc",
                                        Values::kAsListed,
                                        {{"DefaultLabel", "L"}},
                                        facts(2356, "0000..0008 BN", "10FFFE..10FFFF BN", -1, 23, 23)}});
    out.push_back({.id = "NumericType",
                   .name = "Numeric_Type",
                   .kind = "Single",
                   .recordKey = "numeric",
                   .field = "Numeric",
                   .countsKey = "numeric",
                   .heading = "Numeric types:",
                   .rowNames = "Label",
                   .table = SingleTable{"numeric",
                                        "extracted/DerivedNumericType.txt",
                                        "",
                                        Values::kAsListed,
                                        {{"DefaultLabel", "None"}},
                                        facts(269, "0030..0039 Decimal", "324DF Numeric", -1, 3)}});
    out.push_back({.id = "Emoji",
                   .name = "Emoji",
                   .kind = "Set",
                   .recordKey = "emoji",
                   .field = "Emoji",
                   .countsKey = "emoji",
                   .heading = "Emoji:",
                   .setOf = "emoji::reportSet",
                   .setLabels = "emoji::reportLabels",
                   .header = "ucd/emoji.hpp"});
    out.push_back({.id = "Props",
                   .name = "Binary_Properties",
                   .kind = "Set",
                   .recordKey = "props",
                   .field = "Props",
                   .countsKey = "props",
                   .heading = "Properties:",
                   .setOf = "binprop::propertySet",
                   .setLabels = "binprop::propertyLabels",
                   .header = "ucd/binprop.hpp"});
    const char* const forms[][4] = {{"NfcQc", "NFC_Quick_Check", "nfc_qc", "NFC_QC"},
                                    {"NfdQc", "NFD_Quick_Check", "nfd_qc", "NFD_QC"},
                                    {"NfkcQc", "NFKC_Quick_Check", "nfkc_qc", "NFKC_QC"},
                                    {"NfkdQc", "NFKD_Quick_Check", "nfkd_qc", "NFKD_QC"}};
    for (int form = 0; form < 4; ++form) {
        const auto& f = forms[form];
        out.push_back({.id = f[0],
                       .name = f[1],
                       .kind = "QuickCheck",
                       .recordKey = f[2],
                       .field = f[3],
                       .header = "ucd/norm.hpp",
                       .form = form});
    }
    return out;
}

std::string literal(std::string_view text) { return Source::literal(text); }

std::string header(std::string_view what) {
    return "// Generated by tools/tablegen from the Unicode Character Database " + std::string(kUcdVersion) +
           ". Do not edit:\n// change the generator and run the regen-tables target instead.\n// " + std::string(what) +
           "\n#pragma once\n\n";
}

void emitProperties(Context& ctx, const std::vector<Entry>& entries) {
    std::string s = header("The property registry: the Unicode version and every property, in output order.");
    s += "#include <cstddef>\n#include <cstdint>\n#include <string_view>\n\n#include \"ucd/single.hpp\"\n\n";
    s += "namespace tallix::ucd {\n\n";
    s += "// The Unicode version of every table.\ninline constexpr std::string_view kUnicodeVersion = " +
         literal(kUcdVersion) + ";\n\n";
    s += "// Every property, in the order the reports show them.\nenum class PropertyId : std::uint8_t {\n";
    for (const Entry& e : entries) {
        s += "    " + e.id + ",\n";
    }
    s += "};\ninline constexpr std::size_t kPropertyCount = " + std::to_string(entries.size()) + ";\n\n";
    s += "// The single-valued properties, by name.\n";
    for (const Entry& e : entries) {
        if (e.kind == "Single") {
            s += "extern const SingleProperty k" + e.id + ";\n";
        }
    }
    s += "\n}  // namespace tallix::ucd\n";
    ctx.outputs["properties.inc"] = s;
}

void emitRegistry(Context& ctx, const std::vector<Entry>& entries) {
    std::string s = header(
        "The property registry: the single-valued properties over their tables, and the\n"
        "// descriptor of every property. Included by ucd/registry.cpp only.");
    std::set<std::string> includes = {"ucd/registry.hpp"};
    for (const Entry& e : entries) {
        if (e.kind == "Single") {
            includes.insert("ucd/tables/" + e.table->module + ".inc");
        }
        if (!e.header.empty()) {
            includes.insert(e.header);
        }
    }
    s += "#include <iterator>\n\n";
    for (const std::string& inc : includes) {
        s += "#include \"" + inc + "\"\n";
    }
    s += "\nnamespace tallix::ucd {\n\n";
    for (const Entry& e : entries) {
        if (e.kind != "Single") {
            continue;
        }
        const std::string t = e.table->module + "::tables::";
        bool uncovered = false;
        for (const auto& [constant, label] : e.table->named) {
            uncovered = uncovered || constant == "DefaultLabel";
        }
        s += "constinit const SingleProperty k" + e.id + "{\n    PropertyTable{" + t + "kRanges, LabelSet{" + t +
             "kLabelPool, " + t + "kLabelStart}" + (uncovered ? ", " + t + "kDefaultLabel" : std::string()) + "}";
        if (!e.table->aliases.empty()) {
            s += ",\n    LabelSet{" + t + "kLongNamePool, " + t + "kLongNameStart}";
        }
        s += "};\n";
    }
    s += "\nnamespace tables {\n\n// Every property, in the order of PropertyId.\nconstexpr Property kProperties[] = "
         "{\n";
    for (const Entry& e : entries) {
        s += "    {PropertyId::" + e.id + ", " + literal(e.name) + ", PropertyKind::" + e.kind + ",\n";
        s += "     " + literal(e.recordKey) + ", " + literal(e.field) + ", " + literal(e.whenMissing) + ", " +
             (e.fieldLongName ? "true" : "false") + ",\n";
        s += "     " + literal(e.countsKey) + ", " + literal(e.heading) + ", RowNames::" + e.rowNames + ",\n";
        s += "     " + (e.kind == "Single" ? "&k" + e.id : std::string("nullptr")) + ", " +
             (e.setOf.empty() ? std::string("nullptr") : e.setOf) + ", " +
             (e.setLabels.empty() ? std::string("nullptr") : e.setLabels) + ", " + std::to_string(e.form) + "},\n";
    }
    s += "};\nstatic_assert(std::size(kProperties) == kPropertyCount);\n\n}  // namespace tables\n\n";
    s += "}  // namespace tallix::ucd\n";
    ctx.outputs["registry.inc"] = s;
}

}  // namespace

void buildRegistry(Context& ctx) {
    const std::vector<Entry> entries = registry();
    std::set<std::string> ids;
    for (const Entry& e : entries) {
        if (!ids.insert(e.id).second) {
            throw Failure("registry: property " + e.id + " listed twice");
        }
        if ((e.kind == "Single" || e.kind == "Age") != e.table.has_value()) {
            throw Failure("registry: " + e.id + ": a table goes with the Single and Age kinds only");
        }
        if (e.kind == "Set" && (e.setOf.empty() || e.setLabels.empty() || e.header.empty())) {
            throw Failure("registry: " + e.id + ": a Set property names its functions and their header");
        }
        if (e.table) {
            buildSingle(ctx, *e.table);
        }
    }
    emitProperties(ctx, entries);
    emitRegistry(ctx, entries);
}

}  // namespace tablegen
