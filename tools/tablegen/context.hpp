// What every table builder shares: the UCD directory with its files read
// once, the self-checks, and the generated files waiting to be written.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "check.hpp"
#include "source.hpp"
#include "ucd_file.hpp"

namespace tablegen {

inline constexpr std::string_view kUcdVersion = "18.0.0";

class Context {
public:
    explicit Context(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // The UCD file at `relative` below the directory, read on first use.
    const UcdFile& file(const std::string& relative) {
        auto& slot = files_[relative];
        if (!slot) {
            slot = std::make_unique<UcdFile>(dir_, relative, kUcdVersion);
        }
        return *slot;
    }

    Checker check;

    // Generated files by name ("category.inc"), in a fixed order.
    std::map<std::string, std::string> outputs;

private:
    std::filesystem::path dir_;
    std::map<std::string, std::unique_ptr<UcdFile>> files_;
};

// Sorts ranges by first code point (keeping file order among equals) and
// fails on any overlap, naming both lines of `file`.
void sortRanges(const UcdFile& file, std::vector<Range>& ranges);

// Number of code points the ranges cover.
std::int64_t coveredCodePoints(const std::vector<Range>& ranges);

// "0000..001F Cc": a range and its label, as the checks compare them.
std::string describe(const Range& r);

// The table builders, one per generated file.
void buildCategory(Context& ctx);
void buildAge(Context& ctx);
void buildBlock(Context& ctx);
void buildScript(Context& ctx);
void buildEastAsianWidth(Context& ctx);
void buildBidiClass(Context& ctx);
void buildNumericType(Context& ctx);
void buildName(Context& ctx);
void buildEmoji(Context& ctx);
void buildBinaryProperties(Context& ctx);
void buildNormalization(Context& ctx);

// UnicodeData.txt, which has no header of its own: per code point its
// canonical combining class and its decomposition mapping (compat: tagged).
struct UnicodeData {
    std::int64_t lines = 0;
    std::vector<std::uint8_t> ccc;
    std::vector<std::vector<CodePoint>> mapping;
    std::vector<bool> compat;
};
UnicodeData readUnicodeData(const std::filesystem::path& dir);

// The measures' tables: segmentation kinds, and the normalization mappings.
void buildSegment(Context& ctx, const std::vector<std::uint8_t>& ccc);
void buildDecomposition(Context& ctx, const UnicodeData& data);

}  // namespace tablegen
