// The built program held to the references of tests/reference: files of a
// random block of text (every kind of piece of the differential tests)
// repeated until -j2 splits them, in UTF-8 and in UTF-16 with a byte-order
// mark, checked with every class and measured, on one thread and on two
// and under each instruction set the processor has, give the findings and
// measures the references give.
#include <gtest/gtest.h>

#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "reference/checker.hpp"
#include "reference/generate.hpp"
#include "reference/measurer.hpp"
#include "text/json_value.hpp"

namespace tallix::e2e {
namespace {

namespace ref = tallix::reference;

// The instruction sets a run may be held to, those this processor lacks
// left out.
std::vector<std::string> isaLevels() {
    std::vector<std::string> levels{"portable"};
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2")) levels.push_back("sse2");
    if (__builtin_cpu_supports("avx2")) levels.push_back("avx2");
#endif
    return levels;
}

std::string utf8(const std::vector<ref::Cp>& t) {
    std::string s;
    for (const ref::Cp c : t) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | c >> 6);
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | c >> 12);
            s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | c >> 18);
            s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

std::string utf16le(const std::vector<ref::Cp>& t) {
    std::string s;
    const auto unit = [&s](std::uint32_t u) {
        s += static_cast<char>(u & 0xFF);
        s += static_cast<char>(u >> 8);
    };
    for (const ref::Cp c : t) {
        if (c < 0x10000) {
            unit(c);
        } else {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return s;
}

// A block of text that ends a line: a few random pieces among plain lines
// (most of the block, so that the findings stay few), in random order.
std::vector<ref::Cp> block(std::uint32_t seed) {
    std::mt19937 rng(seed);
    // ASCII: every character above it is a finding of the nonascii class.
    static const std::u32string kPlain[] = {
        U"The quick brown fox jumps over the lazy dog, again and again.",
        U"\tindented\tcode(); // it's 3.14, e.g. not 2,718",
        U"",
        U"lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor",
    };
    // Out of NFC from its first character on, which has no finding of its
    // own: the one nfc finding of the file is the first copy's.
    std::vector<ref::Cp> t{'A', 0x030A, '\n'};
    while (t.size() < 12000) {
        std::vector<ref::Cp> piece;
        if (rng() % 40 == 0) {
            switch (rng() % 3) {
            case 0: piece = ref::mixedText(rng, 10 + rng() % 30); break;
            case 1: piece = ref::wordText(rng, 5 + rng() % 10); break;
            default: piece = ref::bidiText(rng, 5 + rng() % 10); break;
            }
        } else {
            ref::append(piece, kPlain[rng() % std::size(kPlain)]);
        }
        t.insert(t.end(), piece.begin(), piece.end());
        t.push_back(rng() % 5 == 0 ? '\r' : '\n');
    }
    t.push_back('\n');
    return t;
}

struct File {
    const char* name;
    bool wide;  // UTF-16LE with a byte-order mark, else UTF-8 without
};

std::string hexCp(ref::Cp c) {
    std::ostringstream s;
    s << "U+" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << c;
    return s.str();
}

// One finding as the JSON document gives it, less the name.
std::string findingLine(const std::string& file, std::uint64_t line, std::uint64_t column, std::uint64_t byte,
                        const std::string& cp, const std::string& cls, const std::string& reason) {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + " byte " + std::to_string(byte) + " " +
           cp + " " + cls + " (" + reason + ")\n";
}

std::int64_t integer(const text::JsonValue* v) { return v != nullptr && v->integer() ? *v->integer() : -1; }
std::string string(const text::JsonValue* v) { return v != nullptr && v->string() ? *v->string() : "?"; }

TEST(ReferenceRuns, CheckAndMeasureOfSplitFiles) {
    const std::vector<std::string> levels = isaLevels();
    for (const File& file : {File{"a.txt", false}, File{"b.txt", true}}) {
        const std::vector<ref::Cp> unit = block(file.wide ? 2 : 1);
        const std::string unitBytes = file.wide ? utf16le(unit) : utf8(unit);
        const std::uint64_t bom = file.wide ? 2 : 0;
        const std::size_t copies = ((std::size_t{9} << 18) + unitBytes.size() - 1) / unitBytes.size();
        std::string bytes = file.wide ? "\xFF\xFE" : "";
        for (std::size_t k = 0; k < copies; ++k) bytes += unitBytes;
        Files files;
        files.write(file.name, bytes);

        // The block's findings, each copy's moved down by the lines and
        // bytes of those before; the one nfc finding is the first copy's.
        ref::RefCheckConfig rc;
        rc.classes = (1u << 10) - 1;
        rc.unit = file.wide ? 2 : 1;
        rc.start = bom;
        const std::vector<ref::RefFinding> found = ref::referenceCheck(unit, rc);
        std::uint64_t unitLines = 0;
        for (std::size_t i = 0; i < unit.size(); ++i) {
            unitLines += unit[i] == '\n' ? 1 : unit[i] == '\r' && (i + 1 == unit.size() || unit[i + 1] != '\n') ? 1 : 0;
        }
        std::string wantFindings;
        std::vector<std::uint64_t> wantCounts(10, 0);
        for (std::size_t k = 0; k < copies; ++k) {
            for (const ref::RefFinding& f : found) {
                if (k > 0 && f.cls == ref::kNfc) continue;
                ++wantCounts[f.cls];
                wantFindings += findingLine(file.name, f.line + k * unitLines, f.column, f.byte + k * unitBytes.size(),
                                            hexCp(f.cp), std::string(ref::kClassLabels[f.cls]), f.reason);
            }
        }

        // The block's measures, added up over the copies.
        const ref::RefMeasures m = ref::referenceMeasure(unit, 0);
        std::ostringstream want;
        want << "bytes " << bytes.size() << ", code points " << m.codePoints * copies << ", graphemes "
             << m.graphemes * copies << ", words " << m.words * copies << ", lines " << m.lines * copies << ", widest "
             << m.widestLine << ", width " << m.width * copies;
        static const char* const kForms[] = {"nfc", "nfd", "nfkc", "nfkd"};
        for (int f = 0; f < 4; ++f) {
            const ref::RefForm& r = m.forms[static_cast<std::size_t>(f)];
            want << ", " << kForms[f]
                 << (r.yes ? " yes"
                           : " no at " + std::string(file.name) + ":" + std::to_string(r.line) + ":" +
                                 std::to_string(r.column));
        }

        // On one thread as the processor likes, on two under each
        // instruction set.
        std::vector<std::pair<std::string, std::string>> runs{{"-j1", ""}};
        for (const std::string& level : levels) runs.push_back({"-j2", level});
        for (const auto& [jobs, level] : runs) {
            {
                const std::string what = std::string(file.name) + " " + jobs + " TALLIX_ISA=" + level;
                std::vector<std::pair<std::string, std::string>> env;
                if (!level.empty()) env.push_back({"TALLIX_ISA", level});

                const RunResult checked =
                    runTallix({.args = {jobs, "--check=all", "--json", file.name}, .workDir = files.dir(), .env = env});
                ASSERT_EQ(checked.status, found.empty() ? 0 : 2) << what << checked.err;
                const auto doc = text::parseJson(checked.out);
                ASSERT_TRUE(doc.has_value()) << what;
                std::string gotFindings;
                const text::JsonValue* list = doc->member("findings");
                ASSERT_TRUE(list != nullptr && list->array() != nullptr) << what;
                for (const text::JsonValue& f : *list->array()) {
                    gotFindings +=
                        findingLine(string(f.member("file")), static_cast<std::uint64_t>(integer(f.member("line"))),
                                    static_cast<std::uint64_t>(integer(f.member("column"))),
                                    static_cast<std::uint64_t>(integer(f.member("byte"))), string(f.member("cp")),
                                    string(f.member("class")), string(f.member("reason")));
                }
                EXPECT_EQ(gotFindings, wantFindings) << what;
                const text::JsonValue* counts = doc->member("counts");
                ASSERT_TRUE(counts != nullptr) << what;
                for (std::size_t c = 0; c < 10; ++c) {
                    EXPECT_EQ(integer(counts->member(ref::kClassLabels[c])), static_cast<std::int64_t>(wantCounts[c]))
                        << what << " " << ref::kClassLabels[c];
                }

                const RunResult measured =
                    runTallix({.args = {jobs, "--measure", "--json", file.name}, .workDir = files.dir(), .env = env});
                ASSERT_EQ(measured.status, 0) << what << measured.err;
                const auto mdoc = text::parseJson(measured.out);
                ASSERT_TRUE(mdoc.has_value()) << what;
                const text::JsonValue* ms = mdoc->member("measures");
                ASSERT_TRUE(ms != nullptr) << what;
                std::ostringstream got;
                got << "bytes " << integer(ms->member("bytes")) << ", code points "
                    << integer(ms->member("code_points")) << ", graphemes " << integer(ms->member("graphemes"))
                    << ", words " << integer(ms->member("words")) << ", lines " << integer(ms->member("lines"))
                    << ", widest " << integer(ms->member("widest_line")) << ", width " << integer(ms->member("width"));
                for (const char* form : kForms) {
                    const std::string verdict = string(ms->member(form));
                    got << ", " << form << " " << verdict;
                    if (verdict != "yes") got << " at " << string(ms->member(std::string(form) + "_at"));
                }
                EXPECT_EQ(got.str(), want.str()) << what;
                if (HasFailure()) return;
            }
        }
    }
}

// The first character out of NFC has a finding of another class, so the
// file has no nfc finding, on one thread and on two: a later piece of a
// split file makes none at its own first such character.
TEST(ReferenceRuns, NfcFindingOfASplitFileWhoseFirstPlaceIsTaken) {
    std::string unit = "\xE2\x84\xAB\n";  // U+212B, a nonascii finding
    for (int k = 0; k < 3000; ++k) unit += "plain ascii line here\n";
    unit += "A\xCC\x8A\n";
    std::string bytes;
    for (int k = 0; k < 20; ++k) bytes += unit;
    Files files;
    files.write("n.txt", bytes);
    for (const char* jobs : {"-j1", "-j2"}) {
        const RunResult r =
            runTallix({.args = {jobs, "--check=nonascii,nfc", "--json", "n.txt"}, .workDir = files.dir()});
        EXPECT_EQ(r.out.find("\"class\":\"nfc\""), std::string::npos) << jobs;
    }
}

}  // namespace
}  // namespace tallix::e2e
