// The command line: the options record, the one option table that both the
// parser and the help text read, and a parser that takes arguments in and
// answers a result (no printing, no process state), so it can be tested and
// fuzzed on its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/classes.hpp"
#include "measure/kind.hpp"
#include "report/printer.hpp"
#include "report/segments.hpp"
#include "scan/encoding.hpp"

namespace tallix::app {

// When diagnostics are coloured.
enum class ColorMode : std::uint8_t {
    Auto,    // on a terminal, unless NO_COLOR or TERM=dumb says otherwise
    Always,  // the coloured form even into a pipe or a file
    Never,   // no colour, not even on a terminal
};

// How options are written. POSIX: "-h", "--help", "--encoding=NAME"; '/'
// starts a file name. Slash: "/h", "/help", "/encoding:NAME", and '-' and
// "--" are understood too.
enum class Style : std::uint8_t { Posix, Slash };

#ifdef _WIN32
inline constexpr Style kPlatformStyle = Style::Slash;
#else
inline constexpr Style kPlatformStyle = Style::Posix;
#endif

enum class OptionId : std::uint8_t {
    Version,
    Details,
    Json,
    Encoding,
    KeepGoing,
    FilesFrom,
    PerFile,
    Color,
    Partial,
    Merge,
    NoProgress,
    Measure,
    Check,
    Allow,
    Scripts,
    Sarif,
    Binary,
    Baseline,
    Inventory,
    Segments,
    Normalize,
    Strip,
    OutputEncoding,
    Jobs,
    Summary,
    Ambiguous,
    ListEncodings,
    Config,
    NoConfig,
    HelpShort,
    Help
};
enum class Group : std::uint8_t { Application, Help };

// What a check does with an input that is not text.
enum class BinaryMode : std::uint8_t {
    Skip,   // left out, with a warning, and recorded in the output
    Error,  // a failure of the input, as one that cannot be read
};

// What a run does, decided once from the options: the report (the
// aggregate, or the details when there is a single character), the
// aggregate whatever the length (--summary), or one of the others. --merge is not a mode: it says where the counts come
// from (partial documents), and goes with the report, --per-file or --partial.
enum class Mode : std::uint8_t { Report, Details, PerFile, Check, Inventory, Partial, Summary, Segments, Filter };

// What the output is written as: the flags that select a format say which
// in the option table.
using Format = report::Format;

// Options named on the command line.
class OptionSet {
public:
    void add(OptionId id) { bits_ |= bit(id); }
    bool has(OptionId id) const { return (bits_ & bit(id)) != 0; }

private:
    static_assert(static_cast<unsigned>(OptionId::Help) < 64);
    static constexpr std::uint64_t bit(OptionId id) { return std::uint64_t{1} << static_cast<unsigned>(id); }
    std::uint64_t bits_ = 0;
};

// What the command line asks for. Everything starts false, empty or at
// its first value.
struct Options {
    Mode mode = Mode::Report;
    Format format = Format::Text;
    // Every option named, and --check when --sarif, --allow or --scripts asks for it.
    OptionSet given;
    bool showVersion = false;
    bool listEncodings = false;
    // The format as the check's stage reads it: format == Format::Json and
    // format == Format::Sarif.
    bool json = false;
    bool sarif = false;
    std::string encoding;  // as given; canonicalised by the input stage
    bool keepGoing = false;
    bool filesFromGiven = false;
    std::string filesFrom;  // a file of NUL-separated input names, "-" for standard input
    ColorMode color = ColorMode::Auto;
    bool merge = false;  // the inputs are partial documents to report as one run
    bool noProgress = false;
    bool measure = false;
    check::ClassSet checkClasses = check::kDefaultClasses;  // Mode::Check
    std::vector<check::AllowRange> allow{};
    unsigned jobs = 0;                                        // threads; 0 means one per CPU available
    bool ambiguousWide = false;                               // East Asian Ambiguous counts 2 columns in the measures
    check::ScriptLevel scripts = check::ScriptLevel::Highly;  // the scripts one word may mix in a check
    report::SegmentUnit segments = report::SegmentUnit::Graphemes;  // Mode::Segments
    BinaryMode binary = BinaryMode::Skip;                           // Mode::Check
    std::string baseline;       // an earlier check's JSON or SARIF output; empty when none
    bool classesGiven = false;  // --check=CLASSES: the policy file's classes give way
    std::string config;         // --config: the policy file of the check
    bool noConfig = false;      // --no-config: no policy file at all
    // Mode::Filter: the text written in a normalization form, without the
    // characters of these classes, in this encoding (none: each input's own).
    std::optional<measure::Form> normalize;
    check::ClassSet stripClasses = 0;
    std::optional<scan::Encoding> outputEncoding = scan::Encoding::Utf8;
};

// What a shell offers after an option that takes a value, when the option
// has no list of values of its own.
enum class ValueHint : std::uint8_t { File, None };

// What a list after --check may name: the check module's classes, and "all".
inline constexpr auto kCheckClassNames = [] {
    std::array<std::string_view, check::kClassCount + 1> names{};
    for (std::size_t i = 0; i < check::kClassCount; ++i) names[i] = check::kClassNames[i];
    names[check::kClassCount] = "all";
    return names;
}();

// The values of --normalize, in the order of measure::Form.
inline constexpr std::array<std::string_view, 4> kFormNames{"nfc", "nfd", "nfkc", "nfkd"};

// What --strip may name: the classes but nfc (what --normalize mends), and "all".
inline constexpr auto kStripClassNames = [] {
    // Every class but nfc (the text is normalized instead), and "all".
    std::array<std::string_view, check::kClassCount> names{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < check::kClassCount; ++i) {
        if (i != static_cast<std::size_t>(check::Class::Nfc)) names[n++] = check::kClassNames[i];
    }
    names[n] = "all";
    return names;
}();

// The values of --output-encoding: "same", and the encodings read.
inline constexpr std::array<std::string_view, 6> kOutputEncodingNames{"same",
                                                                      scan::kEncodingLabels[0],
                                                                      scan::kEncodingLabels[1],
                                                                      scan::kEncodingLabels[2],
                                                                      scan::kEncodingLabels[3],
                                                                      scan::kEncodingLabels[4]};

// The values of --color.
inline constexpr std::array<std::string_view, 3> kColorWhenNames{"auto", "always", "never"};

// The values of --ambiguous.
inline constexpr std::array<std::string_view, 2> kAmbiguousNames{"narrow", "wide"};
// The values of --binary.
inline constexpr std::array<std::string_view, 2> kBinaryNames{"skip", "error"};

// One option. The fields after the description only feed the man page and
// the shell completions; their defaults suit a flag or a value that names a
// file.
struct OptionDef {
    OptionId id;
    Group group;
    char letter;                 // one-letter name, '\0' when none
    std::string_view name;       // long name, empty when none
    std::string_view valueName;  // empty for a flag
    std::string_view description;
    std::span<const std::string_view> values = {};  // the accepted values, when they are a fixed set
    bool valueOptional = false;                     // "--check" alone or "--check=CLASSES"
    bool valueList = false;                         // a comma-separated list of values
    ValueHint hint = ValueHint::File;               // completed when there is no list of values
    Format format = Format::Text;                   // the output format this flag selects (Text: none)
};

// Options whose value may be left out ("--check" or "--check=bidi"); a
// value is then never taken from the next argument.
constexpr bool valueOptional(OptionId id) { return id == OptionId::Check; }

// Every option, in help order within each group.
inline constexpr auto kOptionTable = std::to_array<OptionDef>({
    {OptionId::Version, Group::Application, '\0', "version", "", "Show version and exit"},
    {OptionId::Details, Group::Application, '\0', "details", "", "Report properties for each character"},
    {OptionId::Json,
     Group::Application,
     '\0',
     "json",
     "",
     "Emit one JSON document on stdout",
     {},
     false,
     false,
     ValueHint::File,
     Format::Json},
    {OptionId::Encoding, Group::Application, '\0', "encoding", "NAME",
     "Input encoding when no BOM (UTF-8, UTF-16LE, UTF-16BE, UTF-32LE, UTF-32BE, "
     "or a name iconv knows, such as latin1, cp1252, shift_jis); BOM always wins if present",
     scan::kEncodingLabels},
    {OptionId::KeepGoing, Group::Application, 'k', "keep-going", "",
     "Skip unreadable or undecodable inputs, report the rest"},
    {OptionId::FilesFrom, Group::Application, '\0', "files0-from", "F",
     "Read NUL-separated input names from F (- for stdin)"},
    {OptionId::PerFile, Group::Application, '\0', "per-file", "", "Report each input's aggregate, then the total"},
    {OptionId::Color, Group::Application, '\0', "color", "WHEN", "Colour diagnostics: auto, always or never",
     kColorWhenNames},
    {OptionId::Partial, Group::Application, '\0', "partial", "", "Write the run's mergeable state, not a report"},
    {OptionId::Merge, Group::Application, '\0', "merge", "", "Report partial documents (files or -) as one run"},
    {OptionId::NoProgress, Group::Application, '\0', "no-progress", "", "Never show progress on a terminal"},
    {OptionId::Measure, Group::Application, '\0', "measure", "",
     "Add measures: bytes, code points, grapheme clusters, words, lines, display width, "
     "and whether the text is in NFC, NFD, NFKC and NFKD"},
    {OptionId::Check, Group::Application, '\0', "check", "CLASSES",
     "Report where characters of these classes are (bidi, invisible, confusable, control, nonchar, "
     "unassigned; also private, bom, nonascii, nfc, spaces, or all) instead of the report; exit status 2 when any is "
     "found, else 1 when an input could not be read, else 0",
     kCheckClassNames, true, true},
    {OptionId::Allow,
     Group::Application,
     '\0',
     "allow",
     "LIST",
     "Never report these code points or ranges in a check (U+200D,U+2000-U+200A); implies --check",
     {},
     false,
     false,
     ValueHint::None},
    {OptionId::Scripts, Group::Application, '\0', "scripts", "LEVEL",
     "In a check, the scripts one word may mix: highly (the default), moderately, single or ascii; implies --check",
     check::kScriptLevelNames},
    {OptionId::Sarif,
     Group::Application,
     '\0',
     "sarif",
     "",
     "Write the check's findings as SARIF 2.1.0; implies --check",
     {},
     false,
     false,
     ValueHint::File,
     Format::Sarif},
    {OptionId::Binary, Group::Application, '\0', "binary", "ACTION",
     "What a check does with an input that is not text (a NUL in its first 64 KiB and not UTF-16/32, or "
     "bytes not valid in its encoding): skip it with a warning (skip, the default) or fail it (error); "
     "implies --check",
     kBinaryNames},
    {OptionId::Baseline, Group::Application, '\0', "baseline", "FILE",
     "Report only findings not in FILE, an earlier --check --json or --sarif output (matched by file, code "
     "point, class and line text); implies --check"},
    {OptionId::Config, Group::Application, '\0', "config", "FILE",
     "Read the check's policy from FILE, not from .tallix.toml in this folder or a parent"},
    {OptionId::NoConfig, Group::Application, '\0', "no-config", "", "Read no policy file in a check"},
    {OptionId::Inventory, Group::Application, '\0', "inventory", "",
     "List every distinct character with its count and first position"},
    {OptionId::Segments, Group::Application, '\0', "segments", "UNIT",
     "Write each grapheme cluster, word or line (graphemes, words or lines) as a JSON line with its place, "
     "text and width instead of the report",
     report::kSegmentUnitNames},
    {OptionId::Normalize, Group::Application, '\0', "normalize", "FORM",
     "Write the text in this normalization form (nfc, nfd, nfkc or nfkd) instead of the report", kFormNames},
    {OptionId::Strip, Group::Application, '\0', "strip", "CLASSES",
     "Write the text without the characters the check finds in these classes (bidi, invisible, confusable, "
     "control, nonchar, unassigned, private, bom, nonascii, spaces, or all; --allow applies) instead of the "
     "report; "
     "before --normalize",
     kStripClassNames, false, true},
    {OptionId::OutputEncoding, Group::Application, '\0', "output-encoding", "NAME",
     "Encoding of the text --normalize and --strip write: UTF-8 (the default), UTF-16LE, UTF-16BE, UTF-32LE, "
     "UTF-32BE, or same (each input's own)",
     kOutputEncodingNames},
    {OptionId::Jobs,
     Group::Application,
     'j',
     "jobs",
     "N",
     "Decode with N threads (default: one per CPU)",
     {},
     false,
     false,
     ValueHint::None},
    {OptionId::Summary, Group::Application, '\0', "summary", "",
     "Print the aggregate summary whatever the input's length, even for one character"},
    {OptionId::Ambiguous, Group::Application, '\0', "ambiguous", "WIDTH",
     "Display width of East Asian Ambiguous characters in the measures: narrow (1 column, the default) or "
     "wide (2 columns, as CJK terminals draw them)",
     kAmbiguousNames},
    {OptionId::ListEncodings, Group::Application, '\0', "list-encodings", "",
     "List the encodings --encoding accepts and exit"},
    {OptionId::HelpShort, Group::Help, '?', "", "", "Show this help message"},
    {OptionId::Help, Group::Help, 'h', "help", "", "Show this help message"},
});

struct GroupDef {
    Group group;
    std::string_view title;
};

inline constexpr std::array<GroupDef, 2> kGroupTable{{
    {Group::Application, "Application Options"},
    {Group::Help, "Help Options"},
}};

// The most threads -j takes.
inline constexpr unsigned kMaxJobs = 1024;

inline constexpr std::string_view kUsageText = "[options] [file ...]";

inline constexpr std::string_view kLongDescription =
    "Report statistics about Unicode text from stdin or named files.\n"
    "One decoded character (or --details) prints per-character properties\n"
    "followed by the aggregate summary; two or more characters print the\n"
    "aggregate alone (maximum Unicode Age, age/category/block/script/width/bidi\n"
    "histograms, emoji and binary props, normalization Quick_Check, \u2026).\n"
    "--summary prints the aggregate alone whatever the input's length.\n"
    "ASCII-only input (no code point above 0x7F) is reported as ASCII.\n"
    "Input encoding is autodetected from a BOM (UTF-8/16/32); otherwise UTF-8.\n"
    "Use --encoding to force a named encoding (e.g. BOM-less UTF-32LE from iconv).\n"
    "Use --json for a single machine-readable document on stdout.";

struct ParseConfig {
    Style style = kPlatformStyle;
    std::string program = "tallix";  // shown in the usage line
    int width = 80;                  // help wrap width; below 1 means 80
};

struct ParseResult {
    enum class Outcome : std::uint8_t {
        Proceed,  // options and files are filled in
        Help,     // text holds the help text
        Error,    // text holds the message
    };
    Outcome outcome = Outcome::Proceed;
    Options options;
    std::vector<std::string> files;  // in command-line order
    // The help text or the error message, without the line break that
    // follows it when printed.
    std::string text;
};

// Parses the arguments that follow argument zero.
ParseResult parseCommandLine(std::span<const std::string> args, const ParseConfig& config);

// The help text for the given style, program name and wrap width; it ends in
// a line break after the last option line.
std::string helpText(Style style, std::string_view program, int width);

// The name an option goes by in messages: "-h, --help", "--encoding", "/?".
std::string renderOption(const OptionDef& def, Style style);

// The program name shown in the help, from argument zero: its last element
// with '/' as the only separator.
std::string programName(std::string_view argv0);

// Breaks `text` into lines of at most `width` bytes (at least 10) at spaces;
// lines after the first start with `indent` spaces. No final line break.
std::string wrapText(std::string_view text, int width, int indent);

}  // namespace tallix::app
