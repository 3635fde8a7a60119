// Single-valued properties: one label per code point, one range table per
// property (age, general category, block, script, East Asian width, bidi
// class, numeric type), with the long names of the short aliases where the
// property has them.
#include <algorithm>
#include <cctype>
#include <set>

#include "context.hpp"

namespace tablegen {
namespace {

constexpr const char* kAliases = "PropertyValueAliases.txt";

// What one generated single-valued table holds.
struct Single {
    std::string module;
    std::vector<std::string> sources;
    std::vector<Range> ranges;
    // Short alias to long alias, for the properties that display long names.
    std::vector<std::pair<std::string, std::string>> longNames;
    // Labels the code needs by name beyond the table's own, such as the
    // answer for uncovered code points: {constant name, label}.
    std::vector<std::pair<std::string, std::string>> named;
};

// The figures a table must show.
struct Facts {
    std::int64_t entries;
    std::string first;
    std::string last;
    std::int64_t covered = -1;
    std::int64_t labels = -1;
    std::int64_t longNames = -1;
    std::int64_t gaps = -1;
};

// One entry per data line, the value taken from field 1 and mapped by `value`.
template <class F>
std::vector<Range> readRanges(const UcdFile& file, F value) {
    std::vector<Range> out;
    for (const Record& rec : file.records()) {
        out.push_back(Range{rec.lo, rec.hi, value(rec), rec.number});
    }
    sortRanges(file, out);
    return out;
}

std::vector<Range> readRanges(const UcdFile& file) {
    return readRanges(file, [](const Record& rec) { return rec.fields[0]; });
}

// The value aliases of one property in PropertyValueAliases.txt, in file
// order: {short alias, long alias}. Further aliases on a line are not used.
std::vector<std::pair<std::string, std::string>> valueAliases(Context& ctx, std::string_view property) {
    const UcdFile& file = ctx.file(kAliases);
    std::vector<std::pair<std::string, std::string>> out;
    for (const Line& line : file.lines()) {
        if (line.fields[0] != property) {
            continue;
        }
        if (line.fields.size() < 3 || line.fields[1].empty() || line.fields[2].empty()) {
            file.fail(line.number, "expected a short and a long alias");
        }
        out.emplace_back(line.fields[1], line.fields[2]);
    }
    return out;
}

// Names compared the loose way the UCD allows: case, spaces, hyphens and
// underscores ignored ("Latin-1 Supplement" matches "Latin_1_Supplement").
std::string loose(std::string_view name) {
    std::string out;
    for (char ch : name) {
        if (ch != ' ' && ch != '-' && ch != '_') {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
    }
    return out;
}

// Maps each range's long value name to its short alias.
void toShortAliases(const UcdFile& file, std::vector<Range>& ranges,
                    const std::vector<std::pair<std::string, std::string>>& aliases) {
    std::map<std::string, std::string> byLong;
    for (const auto& [shortName, longName] : aliases) {
        byLong.emplace(loose(longName), shortName);
    }
    for (Range& r : ranges) {
        const auto it = byLong.find(loose(r.label));
        if (it == byLong.end()) {
            file.fail(r.line, "value \"" + r.label + "\" has no alias in " + kAliases);
        }
        r.label = it->second;
    }
}

void checkFacts(Context& ctx, const Single& t, const Facts& f, std::int64_t labels) {
    const std::string& name = t.module;
    ctx.check.equal(name, "entries", static_cast<std::int64_t>(t.ranges.size()), f.entries);
    if (!t.ranges.empty()) {
        ctx.check.equal(name, "first entry", describe(t.ranges.front()), f.first);
        ctx.check.equal(name, "last entry", describe(t.ranges.back()), f.last);
    }
    if (f.covered >= 0) {
        ctx.check.equal(name, "covered code points", coveredCodePoints(t.ranges), f.covered);
    }
    if (f.labels >= 0) {
        ctx.check.equal(name, "distinct labels", labels, f.labels);
    }
    if (f.longNames >= 0) {
        ctx.check.equal(name, "long names", static_cast<std::int64_t>(t.longNames.size()), f.longNames);
    }
    if (f.gaps >= 0) {
        std::int64_t gaps = 0;
        for (std::size_t i = 1; i < t.ranges.size(); ++i) {
            gaps += t.ranges[i].lo > t.ranges[i - 1].hi + 1;
        }
        ctx.check.equal(name, "gaps between entries", gaps, f.gaps);
    }
}

void emitSingle(Context& ctx, const Single& t, const Facts& facts) {
    std::set<std::string> tableLabels;
    for (const Range& r : t.ranges) {
        tableLabels.insert(r.label);
    }
    checkFacts(ctx, t, facts, static_cast<std::int64_t>(tableLabels.size()));

    // Every label the module can answer or count, sorted by bytes (std::string
    // compares as unsigned bytes), so that a text's index is a binary search.
    std::set<std::string> all = tableLabels;
    for (const auto& [constant, label] : t.named) {
        all.insert(label);
    }
    std::map<std::string, std::string> longOf;
    for (const auto& [shortName, longName] : t.longNames) {
        if (!longOf.emplace(shortName, longName).second) {
            throw Failure(t.module + ": short alias \"" + shortName + "\" listed twice");
        }
        all.insert(shortName);
    }
    Pool labels{{all.begin(), all.end()}};

    Source src(t.module, kUcdVersion, t.sources);
    src.pool("Label", labels, "Every label of the table and of the answers, sorted by bytes.");
    if (!t.longNames.empty()) {
        Pool longs;
        for (const auto& label : labels.labels) {
            const auto it = longOf.find(label);
            if (it == longOf.end() && tableLabels.count(label) != 0) {
                throw Failure(t.module + ": table label \"" + label + "\" has no long name");
            }
            longs.labels.push_back(it == longOf.end() ? std::string() : it->second);
        }
        src.pool("LongName", longs, "Long name of label i (empty: none).");
    }
    for (const auto& [constant, label] : t.named) {
        src.raw("\nconstexpr std::uint16_t k" + constant + " = " + std::to_string(labels.indexOf(label)) + ";  // " +
                label + "\n");
    }
    src.raw("\n// One entry per data line, sorted by first code point.\nconstexpr LabeledRange kRanges[] = {\n");
    char buf[64];
    for (const Range& r : t.ranges) {
        std::snprintf(buf, sizeof buf, "    {0x%04X, 0x%04X, %zu},\n", static_cast<unsigned>(r.lo),
                      static_cast<unsigned>(r.hi), labels.indexOf(r.label));
        src.raw(buf);
    }
    src.raw("};\n");
    ctx.outputs[t.module + ".inc"] = src.finish();
}

}  // namespace

void buildCategory(Context& ctx) {
    const UcdFile& file = ctx.file("extracted/DerivedGeneralCategory.txt");
    Single t{"category", {file.name(), kAliases}, readRanges(file), {}, {}};
    // Only the values a code point can have; grouping values such as "L"
    // or "LC" never label a table entry and get no long name.
    std::set<std::string> used;
    for (const Range& r : t.ranges) {
        used.insert(r.label);
    }
    for (const auto& alias : valueAliases(ctx, "gc")) {
        if (used.count(alias.first) != 0) {
            t.longNames.push_back(alias);
        }
    }
    emitSingle(ctx, t, {4202, "0000..001F Cc", "10FFFE..10FFFF Cn", 0x110000, 30, 30});
}

void buildAge(Context& ctx) {
    const UcdFile& file = ctx.file("DerivedAge.txt");
    Single t{"age", {file.name()}, readRanges(file), {}, {{"AsciiLabel", "ASCII"}}};
    emitSingle(ctx, t, {1866, "0000..001F 1.1", "10FFFE..10FFFF 2.0", 312455, 29});
}

void buildBlock(Context& ctx) {
    const UcdFile& file = ctx.file("Blocks.txt");
    Single t{"block", {file.name(), kAliases}, readRanges(file), valueAliases(ctx, "blk"), {{"DefaultLabel", "NB"}}};
    toShortAliases(file, t.ranges, t.longNames);
    Facts f{353, "0000..007F ASCII", "100000..10FFFF Sup_PUA_B", -1, 353, 354};
    f.gaps = 53;
    emitSingle(ctx, t, f);
}

void buildScript(Context& ctx) {
    const UcdFile& file = ctx.file("Scripts.txt");
    Single t{"script", {file.name(), kAliases}, readRanges(file), valueAliases(ctx, "sc"), {{"DefaultLabel", "Zzzz"}}};
    toShortAliases(file, t.ranges, t.longNames);
    emitSingle(ctx, t, {2321, "0000..001F Zyyy", "E0100..E01EF Zinh", -1, 177, 179});
}

void buildEastAsianWidth(Context& ctx) {
    const UcdFile& file = ctx.file("EastAsianWidth.txt");
    Single t{"eaw", {file.name(), kAliases}, readRanges(file), valueAliases(ctx, "ea"), {{"DefaultLabel", "N"}}};
    // UCD 18.0.0 lists the reserved code points of the CJK ideograph areas
    // explicitly (as "W"), which gives 2711 data lines.
    emitSingle(ctx, t, {2711, "0000..001F N", "100000..10FFFD A", -1, 6, 6});
}

void buildBidiClass(Context& ctx) {
    const UcdFile& file = ctx.file("extracted/DerivedBidiClass.txt");
    Single t{"bidi", {file.name(), kAliases}, readRanges(file), valueAliases(ctx, "bc"), {{"DefaultLabel", "L"}}};
    emitSingle(ctx, t, {2356, "0000..0008 BN", "10FFFE..10FFFF BN", -1, 23, 23});
}

void buildNumericType(Context& ctx) {
    const UcdFile& file = ctx.file("extracted/DerivedNumericType.txt");
    Single t{"numeric", {file.name()}, readRanges(file), {}, {{"DefaultLabel", "None"}}};
    emitSingle(ctx, t, {269, "0030..0039 Decimal", "324DF Numeric", -1, 3});
}

}  // namespace tablegen
