// Character names: the name list with its templates, the name corrections,
// and the names of the control characters, which have no Name property.
#include <cstdio>
#include <map>

#include "context.hpp"

namespace tablegen {
namespace {

// First alias of type control, else of type figment, per code point; the
// C0 controls, U+007F and the C1 controls all have one.
Pool controlNames(const UcdFile& aliases, const std::vector<Record>& records) {
    std::map<CodePoint, std::string> control;
    std::map<CodePoint, std::string> figment;
    for (const Record& rec : records) {
        // The code below keys an alias by rec.lo alone, so a range would lose its other code
        // points.
        if (rec.lo != rec.hi) {
            aliases.fail(rec.number, "an alias names a single code point");
        }
        if (rec.fields.size() < 2) {
            aliases.fail(rec.number, "expected an alias and its type");
        }
        if (rec.fields[1] == "control") {
            // emplace leaves an existing entry alone, so the first alias in record order wins;
            // assigning with [] would keep the last.
            control.emplace(rec.lo, rec.fields[0]);
        } else if (rec.fields[1] == "figment") {
            figment.emplace(rec.lo, rec.fields[0]);
        }
    }
    // The labels carry no code points, so their position is the key: U+0000..U+001F take 0 to 31,
    // U+007F takes 32, and U+0080..U+009F take 33 to 64. U+0085, for example, is at 33 + 5 = 38.
    // Changing the order of the add calls changes what the emitted pool means.
    Pool out;
    auto add = [&](CodePoint c) {
        // A figment name is used just where no control name exists; a code point with neither ends
        // the run, so the pool cannot come out with a gap that shifts later positions.
        auto it = control.find(c);
        if (it == control.end()) {
            it = figment.find(c);
            if (it == figment.end()) {
                throw Failure(aliases.name() + ": no control name for " + hexRange(c, c));
            }
        }
        out.labels.push_back(it->second);
    };
    for (CodePoint c = 0x00; c <= 0x1F; ++c) {
        add(c);
    }
    add(0x7F);
    for (CodePoint c = 0x80; c <= 0x9F; ++c) {
        add(c);
    }
    return out;
}

}  // namespace

// Builds name.inc in three parts: the corrections, the control names, and the name pool with its
// range table. The ranges are sorted before the checks, because first and last entry refer to code
// point order and the offsets follow the same order.
void buildName(Context& ctx) {
    const UcdFile& names = ctx.file("extracted/DerivedName.txt");
    const UcdFile& aliases = ctx.file("NameAliases.txt");
    const std::string table = "name";

    std::vector<Range> ranges;
    for (const Record& rec : names.records()) {
        ranges.push_back(Range{rec.lo, rec.hi, rec.fields[0], rec.number});
    }
    sortRanges(names, ranges);

    std::int64_t templates = 0;
    std::int64_t hangul = 0;
    for (const Range& r : ranges) {
        // The comparison adds 0 or 1. A "*" marks a template whose name is completed with the code
        // point in hexadecimal.
        templates += r.label.find('*') != std::string::npos;
        hangul += r.label.starts_with("HANGUL SYLLABLE ") && r.lo == r.hi;
        // Without a "*" all code points of the range would get the same name, while names have to
        // be unique.
        if (r.lo != r.hi && r.label.find('*') == std::string::npos) {
            names.fail(r.line, "a range of code points shares one name without a template");
        }
    }
    ctx.check.equal(table, "entries", static_cast<std::int64_t>(ranges.size()), 46543);
    ctx.check.equal(table, "first entry", describe(ranges.front()), "0020 SPACE");
    ctx.check.equal(table, "last entry", describe(ranges.back()), "E01EF VARIATION SELECTOR-256");
    ctx.check.equal(table, "template entries", templates, 20);
    ctx.check.equal(table, "Hangul syllable entries", hangul, 11172);

    const std::vector<Record> aliasRecords = aliases.records(2);
    std::map<CodePoint, std::string> corrections;
    for (const Record& rec : aliasRecords) {
        if (rec.fields[1] != "correction") {
            continue;
        }
        // The second member is false when the code point already has an entry, so a repeated
        // correction stops the run instead of being dropped silently.
        if (!corrections.emplace(rec.lo, rec.fields[0]).second) {
            aliases.fail(rec.number, "second correction for " + hexRange(rec.lo, rec.lo));
        }
        // A correction replaces a name, so its code point must lie inside one of the entries read
        // above.
        bool named = false;
        for (const Range& r : ranges) {
            named = named || (r.lo <= rec.lo && rec.lo <= r.hi);
        }
        if (!named) {
            aliases.fail(rec.number, "correction for a code point without a name");
        }
    }
    ctx.check.equal(table, "corrections", static_cast<std::int64_t>(corrections.size()), 39);
    const Pool controls = controlNames(aliases, aliasRecords);
    ctx.check.equal(table, "control names", static_cast<std::int64_t>(controls.labels.size()), 65);
    ctx.check.equal(table, "name of U+0000", controls.labels.front(), "NULL");
    // Index 32 follows the 32 names of U+0000..U+001F. controlNames returns all 65 labels or
    // throws, so these positions exist.
    ctx.check.equal(table, "name of U+007F", controls.labels[32], "DELETE");
    ctx.check.equal(table, "name of U+009F", controls.labels.back(), "APPLICATION PROGRAM COMMAND");

    Source src(table, kUcdVersion, {names.name(), aliases.name()});
    Pool correctionNames;
    std::string correctionPoints;
    // One loop fills both arrays, so correction i has its name and its code point at the same
    // index. The map yields ascending code points, which keeps kCorrectionCodePoint sorted.
    for (const auto& [c, name] : corrections) {
        correctionNames.labels.push_back(name);
        correctionPoints += "    0x" + hexRange(c, c) + ",\n";
    }
    src.pool("Correction", correctionNames, "Names of type correction, in code point order.");
    src.raw("constexpr CodePoint kCorrectionCodePoint[] = {\n" + correctionPoints + "};\n");
    src.pool("Control", controls, "Control names: U+0000..U+001F, U+007F, U+0080..U+009F.");

    // All names back to back; entry i's name runs from its offset to the
    // next entry's (the last one's to the end of the pool). A "*" in a name
    // stands for the code point in hexadecimal.
    src.raw("\n// Names of the table entries, back to back, in entry order.\nconstexpr char kNamePool[] =\n");
    std::string entries =
        "\n// One entry per data line: lo, hi, offset of the name in kNamePool.\n"
        "constexpr TextRange kRanges[] = {\n";
    // Counts the bytes of the labels before escaping, which is what the compiled pool holds.
    // Adjacent string literals join without a separator: after "SPACE" at offset 0 the next name
    // starts at 5, and if that is "EXCLAMATION MARK", 16 bytes long, the one after starts at 21.
    std::size_t offset = 0;
    char buf[64];
    // The pool text goes straight to the source while the range lines wait in entries, since the
    // two arrays cannot be interleaved. Both must follow the same order or the offsets point at
    // wrong names.
    for (const Range& r : ranges) {
        src.raw("    " + Source::literal(r.label) + "\n");
        std::snprintf(buf, sizeof buf, "    {0x%04X, 0x%04X, %zu},\n", static_cast<unsigned>(r.lo),
                      static_cast<unsigned>(r.hi), offset);
        entries += buf;
        offset += r.label.size();
    }
    // The semicolon ends the kNamePool initializer before the range table begins.
    src.raw("    ;\n" + entries + "};\n");
    ctx.outputs[table + ".inc"] = src.finish();
}

}  // namespace tablegen
