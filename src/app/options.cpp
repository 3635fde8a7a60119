/*
 * Turns a command line into a ParseResult and renders option names and help from the same
 * kOptionTable, so a changed table entry affects both. A one-use Parser walks the arguments once,
 * left to right: options pass through takeOption to apply, which stores values and records what
 * was given, and the rest become file names. Help or an error ends the walk early. After a
 * complete walk, checkCombinations looks for clashes and picks the mode and the format from the
 * set of given options, so their order on the command line does not matter there.
 */
#include "app/options.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "app/encoding_name.hpp"
#include "text/utf8.hpp"

namespace tallix::app {
namespace {

// Prefixes and the value separator of one style, as they are written in the
// help text and in messages.
struct Marks {
    std::string_view letterPrefix;
    std::string_view longPrefix;
    // For display only: when parsing, takeOption picks the separator from the argument's own
    // prefix, so a dash option uses '=' in either style.
    char valueSep;
};

constexpr Marks marksOf(Style style) { return style == Style::Posix ? Marks{"-", "--", '='} : Marks{"/", "/", ':'}; }

// Option descriptions start in this column of the help text.
constexpr std::size_t kHelpColumn = 25;

// The left part of an option's help line: "  -h, --help", "      /encoding:NAME".
constexpr std::size_t helpLineLength(const OptionDef& d, Style style) {
    // Has to follow the layout that helpLine builds, since the static_assert below relies on this
    // count. For "      /encoding:NAME" it gives 4 + 2 + 1 + 8 + 1 + 4 = 20.
    const Marks m = marksOf(style);
    std::size_t n = 4;  // indent and the one-letter slot
    if (d.letter != '\0') n += m.letterPrefix.size();
    if (!d.name.empty()) {
        n += 2 + m.longPrefix.size() + d.name.size();
        // One for the separator, and two more for the square brackets that helpLine puts around an
        // optional value.
        if (!d.valueName.empty()) n += 1 + d.valueName.size() + (valueOptional(d.id) ? 2 : 0);
    }
    return n;
}

// Each help line leaves at least one space before its description, but
// that of --output-encoding, whose description starts on the next line.
static_assert(std::ranges::all_of(kOptionTable, [](const OptionDef& d) {
    return d.id == OptionId::OutputEncoding ||
           (helpLineLength(d, Style::Posix) < kHelpColumn && helpLineLength(d, Style::Slash) < kHelpColumn);
}));

// An option without a letter gets two spaces in place of the letter and two in place of the comma,
// so long names start in the same column, after six characters, in the dash style as in the slash
// style.
std::string helpLine(const OptionDef& d, Style style) {
    const Marks m = marksOf(style);
    std::string line = "  ";
    if (d.letter != '\0') {
        line += m.letterPrefix;
        line += d.letter;
    } else {
        line += "  ";
    }
    if (!d.name.empty()) {
        line += d.letter != '\0' ? ", " : "  ";
        line += m.longPrefix;
        line += d.name;
        if (!d.valueName.empty()) {
            // The bracket opens before the separator, because separator and value are left out
            // together: "--name[=VALUE]".
            if (valueOptional(d.id)) line += '[';
            line += m.valueSep;
            line += d.valueName;
            if (valueOptional(d.id)) line += ']';
        }
    }
    return line;
}

// Byte length of the character at the front of `s` (non-empty); a byte that
// does not start valid UTF-8 counts as one character.
std::size_t charLength(std::string_view s) {
    const text::Utf8Step step = text::decodeUtf8(s);
    // Callers advance by this length, so a malformed byte must count as 1 to keep their loops
    // moving.
    return step.kind == text::Utf8Step::Valid ? static_cast<std::size_t>(step.length) : 1;
}

// Compares with ASCII characters only and ignores the locale. No byte of a multi-byte UTF-8
// character matches, so trimming cannot cut one apart.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    // Still a view into the caller's text, which has to outlive it; text made up of white space
    // alone comes out empty.
    return s;
}

// Whether an argument is read as an option rather than a file name.
bool looksLikeOption(std::string_view a, Style style) {
    // A lone "/" falls through and is read as a file name, as a lone "-" is.
    if (style == Style::Slash && a.size() >= 2 && a[0] == '/') return true;
    if (a.size() >= 2 && a[0] == '-' && a[1] != '-') return true;
    // "--" by itself is not an option here, so callers test for it separately. Three leading
    // dashes, as in "---x", make a file name.
    return a.size() >= 3 && a[0] == '-' && a[1] == '-' && a[2] != '-';
}

// Entries without a long name are skipped, so the empty name left by "--=x" matches none of them
// and is reported as unknown.
const OptionDef* findLong(std::string_view name) {
    for (const OptionDef& d : kOptionTable) {
        if (!d.name.empty() && d.name == name) return &d;
    }
    return nullptr;
}

// Takes a whole character, which may be several bytes long; a letter beyond ASCII therefore fails
// the size test instead of being compared by its first byte.
const OptionDef* findLetter(std::string_view letter) {
    if (letter.size() != 1) return nullptr;
    for (const OptionDef& d : kOptionTable) {
        if (d.letter != '\0' && d.letter == letter[0]) return &d;
    }
    return nullptr;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `count` hex digits at s[i]; -1 when there are not that many.
long readHex(std::string_view s, std::size_t i, int count) {
    // Needs i <= s.size(), or the unsigned subtraction would wrap around. unescape ensures this by
    // checking for two characters before it moves `i` by two.
    if (s.size() - i < static_cast<std::size_t>(count)) return -1;
    long v = 0;
    for (int k = 0; k < count; ++k) {
        const int h = hexValue(s[i + static_cast<std::size_t>(k)]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// Decodes the escape sequence at s[i] (a backslash) onto `out` and moves `i`
// past it; false when it is not a valid escape of a double-quoted literal.
bool unescape(std::string_view s, std::size_t& i, std::string& out) {
    // A backslash at the very end has nothing to escape.
    if (i + 1 >= s.size()) return false;
    const char e = s[i + 1];
    // From here `i` stands on the first character after the escape letter, where the numeric forms
    // read their digits. On failure `i` stays moved, which does no harm because unquoteLiteral
    // gives up at once.
    i += 2;
    switch (e) {
    case 'a': out += '\a'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'v': out += '\v'; return true;
    case '\\': out += '\\'; return true;
    case '"': out += '"'; return true;
    case 'x': {
        const long v = readHex(s, i, 2);
        if (v < 0) return false;
        out += static_cast<char>(v);  // a raw byte, valid UTF-8 or not
        i += 2;
        return true;
    }
    case 'u':
    case 'U': {
        const int digits = e == 'u' ? 4 : 8;
        const long v = readHex(s, i, digits);
        if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        text::appendUtf8(out, static_cast<CodePoint>(v));
        i += static_cast<std::size_t>(digits);
        return true;
    }
    default: break;
    }
    if (e >= '0' && e <= '7') {
        // Three octal digits in all, naming one byte.
        if (s.size() - i < 2) return false;
        // The first digit is already in `e`, so two more are read: \101 goes 1, then 1 * 8 + 0 =
        // 8, then 8 * 8 + 1 = 65, the letter A.
        int v = e - '0';
        for (int k = 0; k < 2; ++k) {
            const char d = s[i + static_cast<std::size_t>(k)];
            if (d < '0' || d > '7') return false;
            v = v * 8 + (d - '0');
        }
        // Three octal digits can exceed a byte: \377 is 255 and passes, \400 is 256 and is
        // refused.
        if (v > 255) return false;
        out += static_cast<char>(v);
        i += 2;
        return true;
    }
    return false;
}

// Reads `s`, which starts with a double quote, as a double-quoted string
// literal: it must end at its closing quote, hold no raw line feed, and use
// only the escapes \a \b \f \n \r \t \v \\ \" \xHH \NNN \uHHHH \UHHHHHHHH.
// Bytes that are not valid UTF-8 stand for U+FFFD.
std::optional<std::string> unquoteLiteral(std::string_view s) {
    std::string out;
    // Skips the opening quote, which the caller has already seen.
    std::size_t i = 1;
    while (i < s.size() && s[i] != '"') {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\n') return std::nullopt;
        if (c == '\\') {
            // An escaped quote is consumed here, so it never reaches the loop condition as a
            // closing quote.
            if (!unescape(s, i, out)) return std::nullopt;
        } else if (c >= 0x80) {
            const text::Utf8Step step = text::decodeUtf8(s.substr(i));
            // A valid character is copied whole. Otherwise one U+FFFD is written for one byte and
            // decoding resumes at the next, so two bad bytes in a row give two of them. Raw bytes
            // written with \x or octal escapes do not pass through here and stay as they are.
            if (step.kind == text::Utf8Step::Valid) {
                const auto n = static_cast<std::size_t>(step.length);
                out.append(s.substr(i, n));
                i += n;
            } else {
                text::appendUtf8(out, 0xFFFD);
                ++i;
            }
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    // The loop stops at the closing quote or at the end of the text. For "ab" in quotes (size 4),
    // `i` is 3 and 3 + 1 matches. Without the closing quote, size and `i` are both 3 and the test
    // fails; a character after the closing quote makes the size 5 and fails as well.
    if (i + 1 != s.size()) return std::nullopt;  // no closing quote, or more after it
    return out;
}

// Whether a class list names "all" among its items.
bool namesAll(std::string_view list) {
    // Items are compared after trimming, so "nfc, all" counts, and the comparison is
    // case-sensitive. apply uses this to tell a class that was asked for by name from one that
    // came in through "all".
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (trim(list.substr(0, comma)) == "all") return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// A thread count: decimal digits only, 1 to kMaxJobs.
std::optional<unsigned> parseJobs(std::string_view s) {
    // At most five digits keeps the value at 99999 or less, so the multiplication below cannot
    // overflow. Leading zeros count towards the five: "00004" is 4, but "000004" is refused.
    if (s.empty() || s.size() > 5) return std::nullopt;
    unsigned n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n < 1 || n > kMaxJobs) return std::nullopt;
    return n;
}

// Stands in kClashes for any two flags that select an output format.
constexpr std::pair<OptionId, OptionId> kTwoFormats{OptionId::Help, OptionId::Help};

// Options that exclude each other, in the order they are checked; the
// first pair given is the one reported: "flag `FIRST' cannot be combined
// with flag `SECOND'".
constexpr std::pair<OptionId, OptionId> kClashes[] = {
    {OptionId::PerFile, OptionId::Details},    {OptionId::Partial, OptionId::Details},
    {OptionId::Merge, OptionId::Details},      kTwoFormats,
    {OptionId::Check, OptionId::Details},      {OptionId::Check, OptionId::Inventory},
    {OptionId::Check, OptionId::PerFile},      {OptionId::Check, OptionId::Partial},
    {OptionId::Check, OptionId::Merge},        {OptionId::Check, OptionId::Measure},
    {OptionId::Inventory, OptionId::Details},  {OptionId::Inventory, OptionId::PerFile},
    {OptionId::Inventory, OptionId::Partial},  {OptionId::Inventory, OptionId::Merge},
    {OptionId::Inventory, OptionId::Measure},  {OptionId::Summary, OptionId::Details},
    {OptionId::Summary, OptionId::Partial},    {OptionId::Check, OptionId::Summary},
    {OptionId::Inventory, OptionId::Summary},  {OptionId::Segments, OptionId::Json},
    {OptionId::Segments, OptionId::Details},   {OptionId::Segments, OptionId::Sarif},
    {OptionId::Segments, OptionId::Allow},     {OptionId::Segments, OptionId::Scripts},
    {OptionId::Segments, OptionId::Check},     {OptionId::Segments, OptionId::Inventory},
    {OptionId::Segments, OptionId::PerFile},   {OptionId::Segments, OptionId::Partial},
    {OptionId::Segments, OptionId::Merge},     {OptionId::Segments, OptionId::Measure},
    {OptionId::Segments, OptionId::KeepGoing}, {OptionId::Segments, OptionId::Summary},
    {OptionId::Config, OptionId::NoConfig},    {OptionId::Normalize, OptionId::Details},
    {OptionId::Normalize, OptionId::Json},     {OptionId::Normalize, OptionId::Sarif},
    {OptionId::Normalize, OptionId::Check},    {OptionId::Normalize, OptionId::Inventory},
    {OptionId::Normalize, OptionId::PerFile},  {OptionId::Normalize, OptionId::Partial},
    {OptionId::Normalize, OptionId::Merge},    {OptionId::Normalize, OptionId::Measure},
    {OptionId::Strip, OptionId::Details},      {OptionId::Strip, OptionId::Json},
    {OptionId::Strip, OptionId::Sarif},        {OptionId::Strip, OptionId::Check},
    {OptionId::Strip, OptionId::Inventory},    {OptionId::Strip, OptionId::PerFile},
    {OptionId::Strip, OptionId::Partial},      {OptionId::Strip, OptionId::Merge},
    {OptionId::Strip, OptionId::Measure},      {OptionId::Normalize, OptionId::Segments},
    {OptionId::Strip, OptionId::Segments},     {OptionId::Normalize, OptionId::Summary},
    {OptionId::Strip, OptionId::Summary},
};

// The mode of the first of these options given; the report when none is.
// Of the pairs that may meet, --partial wins over --per-file.
constexpr std::pair<OptionId, Mode> kModes[] = {
    {OptionId::Check, Mode::Check},       {OptionId::Inventory, Mode::Inventory}, {OptionId::Partial, Mode::Partial},
    {OptionId::Segments, Mode::Segments}, {OptionId::PerFile, Mode::PerFile},     {OptionId::Details, Mode::Details},
    {OptionId::Summary, Mode::Summary},   {OptionId::Normalize, Mode::Filter},    {OptionId::Strip, Mode::Filter},
};

// Works through one command line and is then spent, because parse moves the result out. It keeps a
// view of the arguments and a reference to the configuration, so both must outlive it.
class Parser {
public:
    Parser(std::span<const std::string> args, const ParseConfig& config) : args_(args), config_(config) {}

    // The combination checks run only while the outcome is still Proceed. An early help request or
    // error therefore stands, and later arguments can neither replace it nor add a clash to it.
    ParseResult parse() {
        bool optionsEnded = false;
        while (next_ < args_.size()) {
            // Advancing before the argument is handled lets apply find a separate value at
            // args_[next_] and consume it by advancing once more.
            const std::string& arg = args_[next_++];
            // Only the first "--" is dropped; any later one is an ordinary file name, as is
            // everything else after the first.
            if (!optionsEnded && arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (optionsEnded || !looksLikeOption(arg, config_.style)) {
                result_.files.push_back(arg);
                continue;
            }
            if (!takeOption(arg)) break;
        }
        if (result_.outcome == ParseResult::Outcome::Proceed) checkCombinations();
        return std::move(result_);
    }

private:
    // Handles one option argument; false when parsing ends here (help or an
    // error).
    bool takeOption(std::string_view arg) {
        // Splits the argument into a name or letters and a value that may be attached. The prefix
        // found in the argument decides how it is read, not the configured style, so dash options
        // work in the slash style too.
        std::string_view body;
        bool isLong = false;
        char sep = '=';
        if (arg.starts_with("--")) {
            body = arg.substr(2);
            isLong = true;
        } else if (arg[0] == '-') {
            body = arg.substr(1);
        } else {
            // '/': a long name when two or more characters follow.
            body = arg.substr(1);
            // Measured in characters, not bytes, so a single non-ASCII character still counts as a
            // letter. "/j" is a letter, while "/j4" is looked up as the long name "j4": letters
            // cannot be clustered after a slash.
            isLong = charLength(body) < body.size();
            sep = ':';
        }

        std::optional<std::string_view> value;
        if (isLong) {
            // Splits at the first separator only, so "--name=a=b" has the value "a=b". "--name="
            // has a value that is present but empty, which apply treats differently from no value.
            if (const auto pos = body.find(sep); pos != std::string_view::npos) {
                value = body.substr(pos + 1);
                body = body.substr(0, pos);
            }
            const OptionDef* def = findLong(body);
            if (def == nullptr) return unknown(body);
            return apply(*def, value);
        }

        // One-letter names written together; "-x=v" gives the single letter
        // a value.
        if (arg[0] == '-') {
            // Only an '=' right after the first letter is split off here.
            const std::size_t n = charLength(body);
            if (body.size() > n && body[n] == '=') {
                value = body.substr(n + 1);
                body = body.substr(0, n);
            }
        }
        while (!body.empty()) {
            const std::string_view letter = body.substr(0, charLength(body));
            body.remove_prefix(letter.size());
            const OptionDef* def = findLetter(letter);
            if (def == nullptr) return unknown(letter);
            // A letter that takes a value takes the rest of the cluster: "-j4".
            if (!def->valueName.empty() && !value && !body.empty()) {
                // Emptying the body ends the loop after this letter, so the rest is not read as
                // further letters. For "-j4" the letter is "j" and the value "4".
                value = body;
                body = {};
            }
            if (!apply(*def, value)) return false;
            value.reset();
        }
        return true;
    }

    // Carries out one option and answers whether parsing goes on. An option that takes no value is
    // finished in the first block; for the others the value is found, unquoted if it starts with a
    // double quote, and then checked. When such an option is repeated, the last value replaces the
    // earlier one, except for Allow, which collects them.
    bool apply(const OptionDef& def, std::optional<std::string_view> value) {
        // Recorded even for options with no field of their own, since checkCombinations works from
        // this set.
        result_.options.given.add(def.id);
        if (def.valueName.empty()) {
            if (value) return fail("bool flag `" + rendered(def) + "' cannot have an argument");
            switch (def.id) {
            case OptionId::Version: result_.options.showVersion = true; break;
            case OptionId::ListEncodings: result_.options.listEncodings = true; break;
            case OptionId::KeepGoing: result_.options.keepGoing = true; break;
            case OptionId::Merge: result_.options.merge = true; break;
            case OptionId::NoProgress: result_.options.noProgress = true; break;
            case OptionId::NoConfig: result_.options.noConfig = true; break;
            case OptionId::Measure: result_.options.measure = true; break;
            case OptionId::HelpShort:
            case OptionId::Help:
                // Arguments after the help option are not looked at, so a mistake there is not
                // reported; one before it has already ended parsing with an error.
                result_.outcome = ParseResult::Outcome::Help;
                result_.text = helpText(config_.style, config_.program, config_.width);
                return false;
            // Modes and formats: decided from the options given, at the end.
            case OptionId::Details:
            case OptionId::Json:
            case OptionId::PerFile:
            case OptionId::Partial:
            case OptionId::Sarif:
            case OptionId::Inventory:
            case OptionId::Segments:
            case OptionId::Encoding:
            case OptionId::FilesFrom:
            case OptionId::Color:
            case OptionId::Check:
            case OptionId::Allow:
            case OptionId::Summary:
            case OptionId::Ambiguous: break;
            case OptionId::Scripts: break;
            case OptionId::Binary:
            case OptionId::Baseline: break;
            case OptionId::Config: break;
            case OptionId::Normalize:
            case OptionId::Strip:
            case OptionId::OutputEncoding: break;
            case OptionId::Jobs: break;
            }
            return true;
        }
        // An optional value has to be attached. The next argument is not tried as the value, but
        // is read in its own right as an option or a file name. The defaults also replace classes
        // that an earlier use of the option has set.
        if (valueOptional(def.id) && !value) {
            result_.options.checkClasses = check::kDefaultClasses;
            result_.options.classesGiven = false;
            return true;
        }

        std::string_view raw;
        if (value) {
            raw = *value;
        } else if (next_ < args_.size()) {
            // Only looked at here; `next_` moves once the argument has been accepted as the value.
            // A value that resembles an option must be attached, as in "--name=-x". In the slash
            // style this includes separate values that start with '/', such as absolute paths. A
            // lone "-" is accepted.
            const std::string& candidate = args_[next_];
            if (looksLikeOption(candidate, config_.style)) {
                return fail("expected argument for flag `" + rendered(def) + "', but got option `" + candidate + "'");
            }
            // looksLikeOption does not report "--", so without this test it would be taken as the
            // value.
            if (candidate == "--") {
                return fail("expected argument for flag `" + rendered(def) + "', but got double dash `--'");
            }
            raw = candidate;
            ++next_;
        } else {
            return fail("expected argument for flag `" + rendered(def) + "'");
        }

        // Taken literally unless it starts with a double quote; attached and separate values are
        // treated alike.
        std::string given(raw);
        if (raw.starts_with('"')) {
            std::optional<std::string> unquoted = unquoteLiteral(raw);
            if (!unquoted) {
                return fail("invalid argument for flag `" + rendered(def) + "' (expected string): invalid syntax");
            }
            given = std::move(*unquoted);
        }
        switch (def.id) {
        case OptionId::Encoding: result_.options.encoding = std::move(given); break;
        case OptionId::FilesFrom:
            result_.options.filesFrom = std::move(given);
            // Kept apart from the name, so that an empty name still counts as given when file
            // operands are checked.
            result_.options.filesFromGiven = true;
            break;
        case OptionId::Color:
            if (given == "auto") {
                result_.options.color = ColorMode::Auto;
            } else if (given == "always") {
                result_.options.color = ColorMode::Always;
            } else if (given == "never") {
                result_.options.color = ColorMode::Never;
            } else {
                return fail("invalid argument for flag `" + rendered(def) + "' (expected auto, always or never): `" +
                            given + "'");
            }
            break;
        case OptionId::Check: {
            Result<check::ClassSet> classes = check::parseClasses(given);
            if (!classes) return fail("invalid argument for flag `" + rendered(def) + "': " + classes.error().text());
            result_.options.checkClasses = *classes;
            result_.options.classesGiven = true;
            break;
        }
        case OptionId::Allow: {
            Result<std::vector<check::AllowRange>> allow = check::parseAllow(given);
            if (!allow) return fail("invalid argument for flag `" + rendered(def) + "': " + allow.error().text());
            // Appends, so repeated options add up their ranges.
            result_.options.allow.insert(result_.options.allow.end(), allow->begin(), allow->end());
            break;
        }
        case OptionId::Scripts:
            if (const std::optional<check::ScriptLevel> level = check::parseScriptLevel(given)) {
                result_.options.scripts = *level;
            } else {
                return fail("invalid argument for flag `" + rendered(def) +
                            "' (expected highly, moderately, single or ascii): `" + given + "'");
            }
            break;
        case OptionId::Segments: {
            const auto found = std::ranges::find(report::kSegmentUnitNames, given);
            if (found == report::kSegmentUnitNames.end()) {
                return fail("invalid argument for flag `" + rendered(def) +
                            "' (expected graphemes, words or lines): `" + given + "'");
            }
            // The position in the name table becomes the enumerator, so kSegmentUnitNames and
            // SegmentUnit must keep the same order, counted from zero.
            result_.options.segments = static_cast<report::SegmentUnit>(found - report::kSegmentUnitNames.begin());
            break;
        }
        case OptionId::Binary:
            if (given == "skip") {
                result_.options.binary = BinaryMode::Skip;
            } else if (given == "error") {
                result_.options.binary = BinaryMode::Error;
            } else {
                return fail("invalid argument for flag `" + rendered(def) + "' (expected skip or error): `" + given +
                            "'");
            }
            break;
        case OptionId::Baseline:
            // Tested after unquoting, so a pair of double quotes with nothing between them is
            // refused too.
            if (given.empty()) return fail("invalid argument for flag `" + rendered(def) + "': empty file name");
            result_.options.baseline = std::move(given);
            break;
        case OptionId::Config: result_.options.config = std::move(given); break;
        case OptionId::Normalize: {
            const auto* form = std::ranges::find(kFormNames, given);
            if (form == kFormNames.end()) {
                return fail("invalid argument for flag `" + rendered(def) + "' (expected nfc, nfd, nfkc or nfkd): `" +
                            given + "'");
            }
            // Relies on kFormNames listing its names in the order of the measure::Form values.
            result_.options.normalize = static_cast<measure::Form>(form - kFormNames.begin());
            break;
        }
        case OptionId::Strip: {
            Result<check::ClassSet> classes = check::parseClasses(given);
            if (!classes) return fail("invalid argument for flag `" + rendered(def) + "': " + classes.error().text());
            // The Nfc class cannot be stripped. A list that names it outright is refused, but one
            // that contains "all" is accepted and simply loses that bit: "nfc" fails, while "all"
            // and "all,nfc" pass.
            if ((*classes & check::bit(check::Class::Nfc)) != 0) {
                if (!namesAll(given)) {
                    return fail("invalid argument for flag `" + rendered(def) +
                                "': class `nfc' cannot be stripped (use --normalize=nfc)");
                }
                *classes &= static_cast<check::ClassSet>(~check::bit(check::Class::Nfc));
            }
            result_.options.stripClasses = *classes;
            break;
        }
        case OptionId::OutputEncoding: {
            // "same" is tested before this result is used, so it does not matter how parseEncoding
            // reads that word; it also undoes an earlier choice. Any other name must parse, must
            // yield an actual encoding rather than an empty optional, and must not be a legacy
            // one.
            const Result<std::optional<scan::Encoding>> encoding = parseEncoding(given);
            if (given == "same") {
                result_.options.outputEncoding.reset();
            } else if (encoding && *encoding && !scan::isLegacy(**encoding)) {
                result_.options.outputEncoding = **encoding;
            } else {
                return fail("invalid argument for flag `" + rendered(def) +
                            "' (expected same, UTF-8, UTF-16LE, UTF-16BE, UTF-32LE or UTF-32BE): `" + given + "'");
            }
            break;
        }
        case OptionId::Jobs:
            if (const std::optional<unsigned> jobs = parseJobs(given)) {
                result_.options.jobs = *jobs;
            } else {
                return fail("invalid argument for flag `" + rendered(def) + "' (expected a number from 1 to " +
                            std::to_string(kMaxJobs) + "): `" + given + "'");
            }
            break;
        case OptionId::Ambiguous:
            if (given == "narrow" || given == "wide") {
                result_.options.ambiguousWide = given == "wide";
            } else {
                return fail("invalid argument for flag `" + rendered(def) + "' (expected narrow or wide): `" + given +
                            "'");
            }
            break;
        default: break;
        }
        return true;
    }

    // Options that exclude each other, or file names; then the mode and
    // the format.
    void checkCombinations() {
        Options& o = result_.options;
        // --sarif, --allow and --scripts ask for the check by themselves, and
        // so do --binary and --baseline (--allow and --scripts go with
        // --strip too).
        const bool checkOptions = o.given.has(OptionId::Allow) || o.given.has(OptionId::Scripts);
        // Has to come before the clash table, so that the implied check is tested like a written
        // one. With --strip, only --allow and --scripts are let through: adding --binary still
        // implies the check, which then clashes with --strip.
        if (o.given.has(OptionId::Sarif) || (checkOptions && !o.given.has(OptionId::Strip)) ||
            o.given.has(OptionId::Binary) || o.given.has(OptionId::Baseline)) {
            // From here on an implied check cannot be told from a written one, so a clash message
            // may name the check option although the user gave only, say, --baseline.
            o.given.add(OptionId::Check);
        }
        if (o.filesFromGiven && !result_.files.empty()) {
            fail("file operand `" + result_.files.front() + "' cannot be combined with flag `" +
                 rendered(optionDef(OptionId::FilesFrom)) + "'");
            // fail only records the error and does not leave this function. Without the return, a
            // later check could overwrite the message and report a different problem.
            return;
        }
        for (const auto& pair : kClashes) {
            // The marker sits inside the table so that the format test has a fixed place in the
            // order: pairs listed before it are reported first.
            if (pair == kTwoFormats) {
                if (const auto two = twoFormats(o.given)) return clash(two->first, two->second);
            } else if (o.given.has(pair.first) && o.given.has(pair.second)) {
                return clash(pair.first, pair.second);
            }
        }
        // Reached only when no pair clashes: an output encoding has no effect to ask for unless
        // one of the two filter options is there.
        if (o.given.has(OptionId::OutputEncoding) && !o.given.has(OptionId::Normalize) &&
            !o.given.has(OptionId::Strip)) {
            fail("flag `" + rendered(optionDef(OptionId::OutputEncoding)) + "' needs flag `" +
                 rendered(optionDef(OptionId::Normalize)) + "' or `" + rendered(optionDef(OptionId::Strip)) + "'");
            return;
        }
        // Goes by the order of kModes, not by that of the command line, and stops at the first
        // match. An implied check takes part, as it is already in the set.
        for (const auto& [id, mode] : kModes) {
            if (o.given.has(id)) {
                o.mode = mode;
                break;
            }
        }
        // At most one option can match, because two given formats have already been reported as a
        // clash. With no match the format keeps its initial value.
        for (const OptionDef& d : kOptionTable) {
            if (d.format != Format::Text && o.given.has(d.id)) o.format = d.format;
        }
        // These two flags repeat what `format` says, so they must be set after it is final.
        o.json = o.format == Format::Json;
        o.sarif = o.format == Format::Sarif;
    }

    // Two of the flags that select a format, when given: the later one in
    // the table first, as "flag `--sarif' cannot be combined with flag `--json'".
    static std::optional<std::pair<OptionId, OptionId>> twoFormats(const OptionSet& given) {
        // Walks the table, not the command line, so the message is the same whichever option was
        // typed first: --json is met first and remembered, then --sarif completes the pair and
        // leads it.
        std::optional<OptionId> earlier;
        for (const OptionDef& d : kOptionTable) {
            if (d.format == Format::Text || !given.has(d.id)) continue;
            if (earlier) return std::pair{d.id, *earlier};
            earlier = d.id;
        }
        return std::nullopt;
    }

    void clash(OptionId a, OptionId b) {
        fail("flag `" + rendered(optionDef(a)) + "' cannot be combined with flag `" + rendered(optionDef(b)) + "'");
    }

    static const OptionDef& optionDef(OptionId id) {
        // The id must have an entry in kOptionTable, because the search result is dereferenced
        // without comparing it with the end.
        return *std::ranges::find_if(kOptionTable, [id](const OptionDef& d) { return d.id == id; });
    }

    // The name arrives without its prefix or value, so "--foo=1" is reported as `foo'. In a
    // cluster, only the letter that was not found is named.
    bool unknown(std::string_view name) { return fail("unknown flag `" + std::string(name) + "'"); }

    // Always answers false, so takeOption and apply can record an error and stop parsing in one
    // statement.
    bool fail(std::string message) {
        result_.outcome = ParseResult::Outcome::Error;
        result_.text = std::move(message);
        return false;
    }

    std::string rendered(const OptionDef& def) const { return renderOption(def, config_.style); }

    std::span<const std::string> args_;
    const ParseConfig& config_;
    // Index of the first argument not yet consumed, shared by parse, which takes options and
    // files, and apply, which takes separate values.
    std::size_t next_ = 0;
    ParseResult result_;
};

}  // namespace

ParseResult parseCommandLine(std::span<const std::string> args, const ParseConfig& config) {
    return Parser(args, config).parse();
}

// Gives both forms where both exist, "-h, --help" or "/h, /help", and leaves out the value's
// placeholder.
std::string renderOption(const OptionDef& def, Style style) {
    const Marks m = marksOf(style);
    std::string s;
    if (def.letter != '\0') {
        s += m.letterPrefix;
        s += def.letter;
        if (!def.name.empty()) s += ", ";
    }
    if (!def.name.empty()) {
        s += m.longPrefix;
        s += def.name;
    }
    return s;
}

// The last component of a path, with only '/' as separator. Trailing slashes go first, so
// "/usr/bin/tool/" gives "tool". A path of slashes alone gives "/", and an empty one gives ".".
std::string programName(std::string_view argv0) {
    if (argv0.empty()) return ".";
    while (!argv0.empty() && argv0.back() == '/') argv0.remove_suffix(1);
    if (argv0.empty()) return "/";
    if (const auto pos = argv0.rfind('/'); pos != std::string_view::npos) argv0.remove_prefix(pos + 1);
    return std::string(argv0);
}

// Breaks each line of `text` into pieces of at most `width` bytes, not counting the indent. The
// indent goes before every non-empty output line except the first, which the caller has already
// positioned. Line breaks in the text are kept, so a trailing one adds an empty last line.
std::string wrapText(std::string_view text, int width, int indent) {
    // At least 10, so a tiny or negative width still leaves room for text; such output is wider
    // than was asked for.
    const auto w = static_cast<std::size_t>(std::max(width, 10));
    const auto pad = static_cast<std::size_t>(std::max(indent, 0));
    std::string out;
    bool firstLine = true;
    while (true) {
        const auto eol = text.find('\n');
        std::string_view line = trim(text.substr(0, eol));
        if (!firstLine) {
            out += '\n';
            // Empty lines get no padding, which avoids trailing spaces.
            if (!line.empty()) out.append(pad, ' ');
        }
        firstLine = false;

        bool firstPiece = true;
        while (line.size() > w) {
            // Breaks at the last space within the first `w` bytes. With a width of 10, "hello big
            // world" has it at index 9, giving "hello big" and then "world". The line is trimmed,
            // so the space is never at index 0 and the piece is never empty.
            std::size_t cut = line.substr(0, w).rfind(' ');
            std::size_t skip = 1;  // the space at the break
            if (cut == std::string_view::npos) {
                // One word longer than the width: break it at the width,
                // on a character boundary.
                cut = w;
                while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
                // Happens only when the bytes at 1 to `w` are all UTF-8 continuation bytes, which
                // valid text does not contain. Cutting at least one byte keeps the loop from
                // running forever.
                if (cut == 0) cut = charLength(line);
                skip = 0;
            }
            // The first piece continues the line already begun; each later one opens a new,
            // indented line.
            if (!firstPiece) {
                out += '\n';
                out.append(pad, ' ');
            }
            firstPiece = false;
            out += trim(line.substr(0, cut));
            // Also drops further spaces at the break, so the next piece starts with a word.
            line = trim(line.substr(cut + skip));
        }
        if (!line.empty()) {
            if (!firstPiece) {
                out += '\n';
                out.append(pad, ' ');
            }
            out += line;
        }

        if (eol == std::string_view::npos) break;
        text.remove_prefix(eol + 1);
    }
    return out;
}

namespace {

// A description as the help of `style` shows it: another option it names
// ("--check") written with that style's prefix.
std::string styledDescription(std::string_view description, Style style) {
    // Works on the text before it is wrapped, so that helpText measures the lines as they will be
    // shown.
    const Marks m = marksOf(style);
    if (m.longPrefix == "--") return std::string(description);
    std::string out;
    while (!description.empty()) {
        const std::size_t at = description.find("--");
        out += description.substr(0, at);
        if (at == std::string_view::npos) break;
        description.remove_prefix(at + 2);
        // Only a "--" directly followed by an option's name is rewritten: "see --check" becomes
        // "see /check", while a dash pair used as punctuation stays. The name is matched as a
        // prefix, so what follows it is not examined.
        const bool named = std::ranges::any_of(
            kOptionTable, [&](const OptionDef& d) { return !d.name.empty() && description.starts_with(d.name); });
        out += named ? m.longPrefix : "--";
    }
    return out;
}

}  // namespace

// Lists the groups in the order of kGroupTable and, within each, the options in the order of
// kOptionTable. An option whose group has no entry there does not appear. A width of zero or less
// means 80.
std::string helpText(Style style, std::string_view program, int width) {
    const int w = width > 0 ? width : 80;
    std::string out = "Usage:\n  ";
    out += program;
    out += ' ';
    out += kUsageText;
    out += "\n\n";
    out += wrapText(kLongDescription, w, 0);
    out += '\n';
    for (const GroupDef& g : kGroupTable) {
        out += '\n';
        out += g.title;
        out += ":\n";
        for (const OptionDef& d : kOptionTable) {
            if (d.group != g.group) continue;
            const std::string line = helpLine(d, style);
            out += line;
            // The description moves to the next line, indented to the same column. The
            // static_assert above allows this for --output-encoding alone.
            if (line.size() >= kHelpColumn) {
                out += '\n';
                out.append(kHelpColumn, ' ');
            } else {
                // Pads to the description column: "  -h, --help" is 12 characters long and gets 13
                // spaces.
                out.append(kHelpColumn - line.size(), ' ');
            }
            // The wrapping width is what remains right of the column: 80 leaves 55. On a very
            // narrow display the difference can be small or negative, and wrapText then uses its
            // minimum.
            out += wrapText(styledDescription(d.description, style), w - static_cast<int>(kHelpColumn),
                            static_cast<int>(kHelpColumn));
            out += '\n';
        }
    }
    return out;
}

}  // namespace tallix::app
