// Normalization quick checks: one table per form of the code points whose
// quick-check value is No or Maybe; every other code point is Yes.
#include <cstdio>

#include "context.hpp"

namespace tablegen {

// Runs the same steps for each of the four forms: pick its records, sort them, compare the counts,
// and append one array to the shared source.
void buildNormalization(Context& ctx) {
    const UcdFile& file = ctx.file("DerivedNormalizationProps.txt");
    struct Form {
        const char* property;
        const char* array;
        // Entries are data lines and points are the code points they cover. The first figure is
        // the sum of the next two: for NFC_QC, 74 + 50 = 124.
        std::int64_t entries, noEntries, maybeEntries, noPoints, maybePoints;
        const char* first;
        const char* last;
    };
    const Form forms[] = {
        {"NFC_QC", "kNfc", 124, 74, 50, 1120, 132, "0300..0304 M", "2F800..2FA1D N"},
        {"NFD_QC", "kNfd", 253, 253, 0, 13253, 0, "00C0..00C5 N", "2F800..2FA1D N"},
        {"NFKC_QC", "kNfkc", 450, 400, 50, 5033, 132, "00A0 N", "2F800..2FA1D N"},
        {"NFKD_QC", "kNfkd", 565, 565, 0, 17154, 0, "00A0 N", "2F800..2FA1D N"},
    };
    const std::vector<Record> records = file.records();
    Source src("norm", kUcdVersion, {file.name()});
    src.raw(
        "\n// Per form, one entry per data line with the value N or M, sorted by\n"
        "// first code point; code points in no entry are Y.\n");
    for (const Form& form : forms) {
        std::vector<Range> ranges;
        for (const Record& rec : records) {
            // The file lists other properties too; their lines may have other fields, so they are
            // skipped before the value is looked at.
            if (rec.fields[0] != form.property) {
                continue;
            }
            // The size test must come first, as it guards fields[1]. The value is later printed
            // between single quotes as a char, so just the one-letter values N and M are let
            // through.
            if (rec.fields.size() < 2 || (rec.fields[1] != "N" && rec.fields[1] != "M")) {
                file.fail(rec.number, std::string("expected the value N or M for ") + form.property);
            }
            ranges.push_back(Range{rec.lo, rec.hi, rec.fields[1], rec.number});
        }
        sortRanges(file, ranges);
        std::int64_t counts[2][2] = {};  // [no, maybe][entries, code points]
        for (const Range& r : ranges) {
            auto& slot = counts[r.label == "M"];
            slot[0] += 1;
            slot[1] += r.hi - r.lo + 1;
        }
        const std::string table = std::string("norm ") + form.property;
        ctx.check.equal(table, "entries", static_cast<std::int64_t>(ranges.size()), form.entries);
        ctx.check.equal(table, "N entries", counts[0][0], form.noEntries);
        ctx.check.equal(table, "M entries", counts[1][0], form.maybeEntries);
        ctx.check.equal(table, "N code points", counts[0][1], form.noPoints);
        ctx.check.equal(table, "M code points", counts[1][1], form.maybePoints);
        // front and back need a non-empty list. An empty one is already reported by the entry
        // count, which is above zero for each form.
        if (!ranges.empty()) {
            ctx.check.equal(table, "first entry", describe(ranges.front()), form.first);
            ctx.check.equal(table, "last entry", describe(ranges.back()), form.last);
        }
        src.raw(std::string("constexpr BasicRange<char> ") + form.array + "[] = {\n");
        char buf[64];
        for (const Range& r : ranges) {
            // 0300..0304 M becomes {0x0300, 0x0304, 'M'}. The width 4 is a minimum, so longer code
            // points print in full.
            std::snprintf(buf, sizeof buf, "    {0x%04X, 0x%04X, '%s'},\n", static_cast<unsigned>(r.lo),
                          static_cast<unsigned>(r.hi), r.label.c_str());
            src.raw(buf);
        }
        src.raw("};\n");
    }
    ctx.outputs["norm.inc"] = src.finish();
}

}  // namespace tablegen
