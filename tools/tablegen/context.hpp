// What every table builder shares: the UCD directory with its files read
// once, the self-checks, and the generated files waiting to be written.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check.hpp"
#include "source.hpp"
#include "ucd_file.hpp"

namespace tablegen {

// The Unicode version of the UCD files read; the build passes it in (the one
// place it is written is CMakeLists.txt), and the generated tables carry it.
#ifndef TALLIX_UNICODE_VERSION
#error "TALLIX_UNICODE_VERSION must name the Unicode version of the UCD files"
#endif
inline constexpr std::string_view kUcdVersion = TALLIX_UNICODE_VERSION;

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

// The figures a single-valued table must show; -1 leaves one unchecked.
struct TableFacts {
    std::int64_t entries;
    std::string first;  // "0000..001F Cc"
    std::string last;
    std::int64_t covered = -1;
    std::int64_t labels = -1;
    std::int64_t longNames = -1;
    std::int64_t gaps = -1;
};

// How a single-valued table is made from its UCD file.
struct SingleTable {
    enum class Values : std::uint8_t {
        kAsListed,         // field 1 holds the label as it is reported
        kLongNamesInFile,  // field 1 holds long value names, reported by their short aliases
        kOnlyUsedAliases,  // short aliases; long names only for the values in use
    };
    std::string module;   // the generated file and namespace: "category"
    std::string file;     // "extracted/DerivedGeneralCategory.txt"
    std::string aliases;  // property in PropertyValueAliases.txt ("gc"), or empty: no long names
    Values values = Values::kAsListed;
    // Labels the code needs by name: {constant name, label}, e.g. the answer
    // for code points no entry covers, {"DefaultLabel", "Zzzz"}.
    std::vector<std::pair<std::string, std::string>> named;
    TableFacts facts;
};

// Builds one single-valued table.
void buildSingle(Context& ctx, const SingleTable& table);

// The property registry: builds every table its entries describe and emits
// the descriptors (properties.inc, registry.inc).
void buildRegistry(Context& ctx);

// The table builders with logic of their own, one per generated file.
void buildName(Context& ctx);
void buildEmoji(Context& ctx);
void buildBinaryProperties(Context& ctx);
void buildNormalization(Context& ctx);
// The character check's data (reads UnicodeData.txt from `dir` directly).
void buildCheckData(Context& ctx, const std::filesystem::path& dir);
void buildVariants(Context& ctx);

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
