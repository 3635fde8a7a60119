// Normalization data: canonical combining classes and decomposition
// mappings from UnicodeData.txt, the composition exclusions from
// CompositionExclusions.txt. Decompositions are stored fully expanded (the
// mappings applied until nothing changes), one code point pool for all;
// the primary composites as (first, second, composite) triples. Hangul
// syllables are left to the algorithm and appear in neither table.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "context.hpp"

namespace tablegen {
namespace {

// These are the 11172 syllables whose decomposition is computed arithmetically;
// buildDecomposition() stops if the input maps one of them.
constexpr CodePoint kHangulFirst = 0xAC00;
constexpr CodePoint kHangulLast = 0xD7A3;

// Accepts four to six upper-case digits and nothing else, so a stray space or a lower-case letter
// stops the run with file and line. Six digits give at most 0xFFFFFF, which cannot overflow v.
CodePoint hexValue(const std::string& file, int line, std::string_view s) {
    if (s.size() < 4 || s.size() > 6) {
        throw Failure(file + ":" + std::to_string(line) + ": malformed code point \"" + std::string(s) + "\"");
    }
    CodePoint v = 0;
    for (char ch : s) {
        const int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (d < 0) {
            throw Failure(file + ":" + std::to_string(line) + ": malformed code point \"" + std::string(s) + "\"");
        }
        v = v * 16 + d;
    }
    return v;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, sep)) {
        out.push_back(item);
    }
    // std::getline reports no empty item after a final separator. "a;b;" would give two fields
    // instead of three, and a UnicodeData.txt line whose last field is empty would fail the count
    // of 15. An empty text gives no fields at all.
    if (!text.empty() && text.back() == sep) {
        out.emplace_back();
    }
    return out;
}

// Replaces c depth first and from left to right, so the result keeps the order of the mappings:
// 01D5 becomes 00DC 0304 and then 0055 0308 0304. Without compat, a tagged mapping ends the
// descent at any depth. The recursion ends only because no character's mapping leads back to
// itself.
void expand(const UnicodeData& data, CodePoint c, bool compat, std::vector<CodePoint>& out) {
    const auto& m = data.mapping[static_cast<std::size_t>(c)];
    if (m.empty() || (data.compat[static_cast<std::size_t>(c)] && !compat)) {
        out.push_back(c);
        return;
    }
    for (CodePoint d : m) {
        expand(data, d, compat, out);
    }
}

struct Entry {
    CodePoint cp;
    std::size_t offset;
    std::size_t length;
};

}  // namespace

// The vectors are indexed by code point and cover the whole range, so one without a line of its
// own keeps class 0 and an empty mapping. This includes the inside of ranges for which the file
// lists only the first and last code point.
UnicodeData readUnicodeData(const std::filesystem::path& dir) {
    const std::string name = "UnicodeData.txt";
    std::ifstream in(dir / name, std::ios::binary);
    if (!in) {
        throw Failure((dir / name).string() + ": cannot open");
    }
    UnicodeData data;
    data.ccc.assign(kMaxCodePoint + 1, 0);
    data.mapping.resize(kMaxCodePoint + 1);
    data.compat.assign(kMaxCodePoint + 1, false);
    std::string text;
    int number = 0;
    // Starting at -1 lets code point 0 pass the order check, which by demanding a strict rise also
    // rules out duplicates.
    CodePoint last = -1;
    while (std::getline(in, text)) {
        ++number;
        const std::vector<std::string> f = split(text, ';');
        if (f.size() != 15) {
            throw Failure(name + ":" + std::to_string(number) + ": expected 15 fields");
        }
        const CodePoint c = hexValue(name, number, f[0]);
        if (c <= last || c > kMaxCodePoint) {
            throw Failure(name + ":" + std::to_string(number) + ": code point out of order");
        }
        last = c;
        ++data.lines;
        const int ccc = std::stoi(f[3]);
        // Checked before the cast, since 256 would otherwise turn into 0 and make the character a
        // starter.
        if (ccc < 0 || ccc > 254) {
            throw Failure(name + ":" + std::to_string(number) + ": combining class out of range");
        }
        data.ccc[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(ccc);
        std::string_view d = f[5];
        if (d.empty()) {
            continue;
        }
        if (d.front() == '<') {
            data.compat[static_cast<std::size_t>(c)] = true;
            // For "<compat> 0020 0308" the bracket is at 7, so 9 characters go, the tag and its
            // space. The minimum keeps the cut within the text when nothing follows the tag.
            d.remove_prefix(std::min(d.size(), d.find('>') + 2));
        }
        for (const std::string& part : split(std::string(d), ' ')) {
            if (!part.empty()) {
                data.mapping[static_cast<std::size_t>(c)].push_back(hexValue(name, number, part));
            }
        }
    }
    return data;
}

// Expands each mapping into the shared pool, collects the pairs that may be composed, checks the
// counts and then prints the tables as C++ text. Differences in the counts go to ctx.check and do
// not stop the work here; input that cannot be represented throws.
void buildDecomposition(Context& ctx, const UnicodeData& data) {
    const UcdFile& exclusions = ctx.file("CompositionExclusions.txt");
    const UcdFile& derived = ctx.file("DerivedNormalizationProps.txt");
    std::set<CodePoint> excluded;
    for (const Record& rec : exclusions.records(0)) {
        for (CodePoint c = rec.lo; c <= rec.hi; ++c) {
            excluded.insert(c);
        }
    }
    std::vector<CodePoint> pool;
    std::vector<Entry> canonical, compat;
    struct Triple {
        CodePoint first, second, composite;
    };
    std::vector<Triple> pairs;
    std::int64_t fullExclusions = 0;
    // The ascending walk is what leaves both entry lists sorted by code point; they are not sorted
    // afterwards.
    for (CodePoint c = 0; c <= kMaxCodePoint; ++c) {
        const auto& m = data.mapping[static_cast<std::size_t>(c)];
        if (m.empty()) {
            continue;
        }
        if (c >= kHangulFirst && c <= kHangulLast) {
            throw Failure("UnicodeData.txt: Hangul syllable " + hexRange(c, c) + " has a mapping");
        }
        std::vector<CodePoint> canon, full;
        expand(data, c, false, canon);
        expand(data, c, true, full);
        if (!data.compat[static_cast<std::size_t>(c)]) {
            // The offset is the pool's size before the insertion, so the entry has to be recorded
            // first.
            canonical.push_back({c, pool.size(), canon.size()});
            pool.insert(pool.end(), canon.begin(), canon.end());
            // Primary composites: canonical pairs not excluded, whose
            // character and first mapped character are starters.
            const bool singleton = m.size() == 1;
            const bool nonStarter =
                data.ccc[static_cast<std::size_t>(c)] != 0 || data.ccc[static_cast<std::size_t>(m[0])] != 0;
            // 212B maps to the single 00C5, 0344 starts with the non-starter 0308, and 0958 is on
            // the exclusion list: all three decompose but are never composed again. Of 2081
            // canonical mappings 961 remain as pairs, which makes 1120 exclusions.
            if (singleton || nonStarter || excluded.count(c) != 0) {
                ++fullExclusions;
            } else if (m.size() == 2) {
                // The pair is the one-step mapping, not the expansion, because composition
                // proceeds in steps: 0055 0308 gives 00DC, and 00DC 0304 gives 01D5.
                pairs.push_back({m[0], m[1], c});
            } else {
                throw Failure("UnicodeData.txt: canonical mapping of " + hexRange(c, c) + " is longer than two");
            }
        }
        // A character can be in both tables: 1E9B expands canonically to 017F 0307 and with
        // compatibility mappings to 0073 0307. One that is absent here has the same expansion
        // either way, so a reader of the tables must fall back to the canonical entry.
        if (full != canon) {
            compat.push_back({c, pool.size(), full.size()});
            pool.insert(pool.end(), full.begin(), full.end());
        }
    }
    // The pairs were gathered in order of their composite, whereas a search starts from the two
    // parts.
    std::sort(pairs.begin(), pairs.end(), [](const Triple& a, const Triple& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    std::int64_t derivedExclusions = 0;
    for (const Record& rec : derived.records()) {
        if (rec.fields[0] == "Full_Composition_Exclusion") {
            derivedExclusions += rec.hi - rec.lo + 1;
        }
    }
    ctx.check.equal("decomp", "UnicodeData.txt lines", data.lines, 41341);
    // Sets the rule applied above against the list that the UCD derives itself; only the numbers
    // are compared, not the members.
    ctx.check.equal("decomp", "composition exclusions (against the derived property)", fullExclusions,
                    derivedExclusions);
    ctx.check.equal("decomp", "canonical decompositions", static_cast<std::int64_t>(canonical.size()), 2081);
    ctx.check.equal("decomp", "compatibility decompositions", static_cast<std::int64_t>(compat.size()), 3917);
    ctx.check.equal("decomp", "primary composites", static_cast<std::int64_t>(pairs.size()), 961);
    // The generated struct narrows offset and length to 16 bits, and neither can exceed the size
    // of the pool.
    if (pool.size() > 0xFFFF) {
        throw Failure("decomp: the pool outgrows 16-bit offsets");
    }

    Source src("decomp", kUcdVersion, {"UnicodeData.txt", exclusions.name(), derived.name()});
    std::string text =
        "\n// The full decomposition of `cp`: kPool[offset] onwards, `length` code points.\n"
        "struct Decomposition {\n"
        "    CodePoint cp;\n"
        "    std::uint16_t offset;\n"
        "    std::uint16_t length;\n"
        "};\n\n"
        "// Two characters that compose canonically into a third.\n"
        "struct Composition {\n"
        "    CodePoint first;\n"
        "    CodePoint second;\n"
        "    CodePoint composite;\n"
        "};\n";
    char buf[96];
    // The values are printed in the order of the Decomposition members declared in the text above,
    // so the two must change together.
    auto entries = [&](const char* title, const char* array, const std::vector<Entry>& list) {
        text += std::string("\n// ") + title + "\ninline constexpr Decomposition " + array + "[] = {\n";
        for (const Entry& e : list) {
            std::snprintf(buf, sizeof buf, "    {0x%04X, %zu, %zu},\n", static_cast<unsigned>(e.cp), e.offset,
                          e.length);
            text += buf;
        }
        text += "};\n";
    };
    entries("Canonical decompositions, sorted by code point.", "kCanonical", canonical);
    entries("Compatibility decompositions that differ from the canonical one, sorted by code point.", "kCompat",
            compat);
    text += "\n// The code points of every decomposition.\ninline constexpr CodePoint kPool[] = {\n";
    // Ten values go on a row: 23 would give rows of 10, 10 and 3, the last one closed by the
    // second half of the condition below.
    for (std::size_t i = 0; i < pool.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s0x%04X,", i % 10 == 0 ? "    " : " ", static_cast<unsigned>(pool[i]));
        text += buf;
        if (i % 10 == 9 || i + 1 == pool.size()) {
            text += "\n";
        }
    }
    text +=
        "};\n\n// Primary composites, sorted by first and second.\ninline constexpr Composition kCompositions[] = {\n";
    for (const Triple& t : pairs) {
        std::snprintf(buf, sizeof buf, "    {0x%04X, 0x%04X, 0x%04X},\n", static_cast<unsigned>(t.first),
                      static_cast<unsigned>(t.second), static_cast<unsigned>(t.composite));
        text += buf;
    }
    text += "};\n";
    src.raw(text);
    // The text is only stored under its file name here; nothing is written to disk by this
    // function.
    ctx.outputs["decomp.inc"] = src.finish();
}

}  // namespace tablegen
