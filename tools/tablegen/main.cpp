// tablegen [UCD_DIR [OUT_DIR]]
//
// Reads the UCD data files from UCD_DIR (default ../shared/ucd/<version>) and
// writes one table source per property into OUT_DIR (default
// src/ucd/tables). Every table is checked against the figures it must show
// before anything is written; any problem ends the run with status 1.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "context.hpp"

namespace tablegen {

// Sorts by first code point and then compares neighbours, which is enough to find an overlap
// somewhere in the list. Ranges that merely touch pass: 0041..005A and 005B are fine, while
// 0041..005A and 0050 fail because 0x50 <= 0x5A. The sort is stable, so ranges with the same start
// keep their file order and the message names the later line first.
void sortRanges(const UcdFile& file, std::vector<Range>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.lo < b.lo; });
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].lo <= ranges[i - 1].hi) {
            file.fail(ranges[i].line, hexRange(ranges[i].lo, ranges[i].hi) + " overlaps " +
                                          hexRange(ranges[i - 1].lo, ranges[i - 1].hi) + " of line " +
                                          std::to_string(ranges[i - 1].line));
        }
    }
}

// Both ends belong to a range, hence the + 1: 0030..0039 counts 10. Overlapping ranges would be
// counted twice, so call sortRanges first.
std::int64_t coveredCodePoints(const std::vector<Range>& ranges) {
    std::int64_t n = 0;
    for (const Range& r : ranges) {
        n += r.hi - r.lo + 1;
    }
    return n;
}

// The text form of an entry that the builders compare with their expected first and last entries,
// such as "0020 SPACE".
std::string describe(const Range& r) { return hexRange(r.lo, r.hi) + " " + r.label; }

}  // namespace tablegen

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc > 3) {
        std::fprintf(stderr, "usage: tablegen [UCD_DIR [OUT_DIR]]\n");
        return 1;
    }
    const fs::path ucdDir = argc > 1 ? fs::path(argv[1]) : fs::path("../shared/ucd") / tablegen::kUcdVersion;
    const fs::path outDir = argc > 2 ? fs::path(argv[2]) : fs::path("src/ucd/tables");
    try {
        tablegen::Context ctx(ucdDir);
        tablegen::buildRegistry(ctx);
        tablegen::buildName(ctx);
        tablegen::buildEmoji(ctx);
        tablegen::buildBinaryProperties(ctx);
        tablegen::buildNormalization(ctx);
        // Read once, since both the segment and the decomposition builder take data from it.
        const tablegen::UnicodeData unicodeData = tablegen::readUnicodeData(ucdDir);
        tablegen::buildSegment(ctx, unicodeData.ccc);
        tablegen::buildDecomposition(ctx, unicodeData);
        tablegen::buildCheckData(ctx, ucdDir);
        tablegen::buildVariants(ctx);
        // Mismatched figures are collected instead of thrown, so one run lists them all;
        // exceptions go to the handler below and end the run at once.
        if (!ctx.check.problems().empty()) {
            for (const auto& p : ctx.check.problems()) {
                std::fprintf(stderr, "tablegen: %s\n", p.c_str());
            }
            std::fprintf(stderr, "tablegen: %zu check(s) failed; nothing written\n", ctx.check.problems().size());
            return 1;
        }
        // With an error code the call does not throw, and a directory that already exists is no
        // error.
        std::error_code ec;
        fs::create_directories(outDir, ec);
        if (ec) {
            throw tablegen::Failure(outDir.string() + ": " + ec.message());
        }
        for (const auto& [name, text] : ctx.outputs) {
            tablegen::writeIfChanged((outDir / name).string(), text);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tablegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
