// Single-valued properties: one label per code point, one range table per
// property, with the long names of the short aliases where the property has
// them. What each table holds and the figures it must show come from its
// entry in the registry (registry.cpp).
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

using Facts = TableFacts;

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

void buildSingle(Context& ctx, const SingleTable& table) {
    const UcdFile& file = ctx.file(table.file);
    Single t{table.module, {file.name()}, readRanges(file), {}, table.named};
    if (!table.aliases.empty()) {
        t.sources.push_back(kAliases);
        t.longNames = valueAliases(ctx, table.aliases);
    }
    switch (table.values) {
    case SingleTable::Values::kAsListed: break;
    case SingleTable::Values::kLongNamesInFile: toShortAliases(file, t.ranges, t.longNames); break;
    case SingleTable::Values::kOnlyUsedAliases: {
        // Only the values a code point can have; grouping values such as
        // "L" or "LC" never label a table entry and get no long name.
        std::set<std::string> used;
        for (const Range& r : t.ranges) {
            used.insert(r.label);
        }
        std::erase_if(t.longNames, [&](const auto& alias) { return used.count(alias.first) == 0; });
        break;
    }
    }
    emitSingle(ctx, t, table.facts);
}

}  // namespace tablegen
