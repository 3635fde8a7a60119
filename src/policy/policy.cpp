/*
 * Finds, reads and checks a TOML policy file, then applies its globs to input names. loadPolicy
 * settles the path and the folder; parsePolicy screens the text for characters toml++ cannot
 * classify, parses it and hands the known keys to readKey. Problems with keys and values go to one
 * Errors object, which keeps the one on the lowest line, and any problem means no Policy at all.
 * Matcher refers to the lists inside a Found, so that Found has to outlive it.
 */
#include "policy/policy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "policy/glob.hpp"

// toml++ as headers only, without exceptions: nothing of it is linked.
#define TOML_HEADER_ONLY 1
// Has to be set before toml.h is included. With exceptions off, toml::parse returns a parse_result
// that must be tested before its table is used.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace tallix::policy {
namespace {

namespace fs = std::filesystem;

// The first error of the file, by line.
class Errors {
public:
    explicit Errors(std::string_view shown) : shown_(shown) {}

    void add(std::uint32_t line, std::string_view key, const std::string& what) {
        if (!message_.empty() && line >= line_) return;
        line_ = line;
        message_ = shown_ + ":" + std::to_string(line) + ": key \"" + std::string(key) + "\": " + what;
    }
    void unknown(std::uint32_t line, std::string_view key) {
        if (!message_.empty() && line >= line_) return;
        line_ = line;
        message_ = shown_ + ":" + std::to_string(line) + ": unknown key \"" + std::string(key) + "\"";
    }
    bool any() const { return !message_.empty(); }
    const std::string& message() const { return message_; }

private:
    std::string shown_;
    std::uint32_t line_ = 0;
    std::string message_;
};

std::uint32_t lineOf(const toml::node& n) { return n.source().begin.line; }

std::string inQuotes(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// The strings of an array, or an error on the key.
std::optional<std::vector<std::pair<std::string_view, std::uint32_t>>> strings(const toml::node& n,
                                                                               std::string_view key, Errors& errors) {
    const toml::array* a = n.as_array();
    if (a == nullptr) {
        errors.add(lineOf(n), key, "expected an array of strings");
        return std::nullopt;
    }
    // The views point into the strings of the TOML nodes, so they are good only while the parse
    // result lives; callers copy what they keep. An empty array gives an empty list, not an error.
    std::vector<std::pair<std::string_view, std::uint32_t>> out;
    for (const toml::node& item : *a) {
        const toml::value<std::string>* s = item.as_string();
        if (s == nullptr) {
            errors.add(lineOf(item), key, "expected an array of strings");
            return std::nullopt;
        }
        out.emplace_back(s->get(), lineOf(item));
    }
    return out;
}

std::optional<std::vector<check::AllowRange>> codePoints(const toml::node& n, std::string_view key, Errors& errors) {
    const auto items = strings(n, key, errors);
    if (!items) return std::nullopt;
    std::vector<check::AllowRange> out;
    for (const auto& [item, line] : *items) {
        const std::optional<check::AllowRange> r = check::parseAllowItem(item);
        if (!r) {
            // Uses the line of the item, not of the key, so that in an array over several lines
            // the message points at the bad entry.
            errors.add(line, key, inQuotes(item) + " is not a code point or range");
            return std::nullopt;
        }
        out.push_back(*r);
    }
    return out;
}

// A glob of the file: relative, not empty.
bool goodGlob(std::string_view glob, std::uint32_t line, std::string_view key, Errors& errors) {
    // The emptiness test comes first because front() on an empty view is undefined.
    if (glob.empty() || glob.front() == '/') {
        errors.add(line, key, inQuotes(glob) + " is not a path relative to the policy file's folder");
        return false;
    }
    return true;
}

const std::string* stringValue(const toml::node& n, std::string_view key, Errors& errors) {
    const toml::value<std::string>* s = n.as_string();
    if (s == nullptr) {
        errors.add(lineOf(n), key, "expected a string");
        return nullptr;
    }
    return &s->get();
}

// Stores the value of one key in `p`, or reports to `errors` and returns. `p` may be left half
// filled after an error, which is harmless only because parsePolicy then drops it. A key without a
// branch here would be ignored silently, so isKnown has to list the same names.
void readKey(std::string_view key, const toml::node& n, Policy& p, Errors& errors) {
    if (key == "classes") {
        if (const std::string* s = stringValue(n, key, errors)) {
            Result<check::ClassSet> classes = check::parseClasses(*s);
            if (!classes) return errors.add(lineOf(n), key, classes.error().text());
            p.classes = *classes;
        }
    } else if (key == "scripts") {
        if (const std::string* s = stringValue(n, key, errors)) {
            if (std::ranges::find(kScriptLevels, std::string_view(*s)) == kScriptLevels.end()) {
                return errors.add(lineOf(n), key, inQuotes(*s) + " is not highly, moderately, single or ascii");
            }
            p.scripts = *s;
        }
    } else if (key == "allow") {
        if (auto allow = codePoints(n, key, errors)) p.allow = std::move(*allow);
    } else if (key == "exclude") {
        if (auto items = strings(n, key, errors)) {
            for (const auto& [glob, line] : *items) {
                // Stopping at the first bad glob loses nothing: array items come in file order, so
                // a later one cannot lie on a lower line.
                if (!goodGlob(glob, line, key, errors)) return;
                p.exclude.emplace_back(glob);
            }
        }
    } else if (key == "allow-paths") {
        const toml::table* t = n.as_table();
        if (t == nullptr) return errors.add(lineOf(n), key, "expected a table of path globs");
        for (const auto& [glob, value] : *t) {
            const std::string name = "allow-paths." + std::string(glob.str());
            if (!goodGlob(glob.str(), glob.source().begin.line, name, errors)) continue;
            if (auto allow = codePoints(value, name, errors)) p.allowPaths.push_back({std::string(glob.str()), *allow});
        }
    }
}

// The line of the first character beyond ASCII outside a string or a
// comment, or escaped or after a line-ending backslash in a multi-line basic
// string: never TOML, and where toml++ 3.3 asks whether a character is white
// space, which it cannot answer for all of them. 0 when there is none.
std::uint32_t strayLine(std::string_view t) {
    // A small scanner that tracks only what decides whether a byte is inside a comment or one of
    // the four kinds of string. It does not validate TOML.
    enum class In : std::uint8_t { Text, Comment, Basic, Literal, LongBasic, LongLiteral };
    In in = In::Text;
    std::uint32_t line = 1;
    std::size_t i = t.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const auto at = [&](std::size_t k, std::string_view s) { return t.substr(k, s.size()) == s; };
    const auto high = [&](std::size_t k) { return k < t.size() && static_cast<unsigned char>(t[k]) >= 0x80; };
    while (i < t.size()) {
        const char c = t[i];
        if (c == '\n') ++line;
        switch (in) {
        case In::Text:
            if (high(i)) return line;
            if (c == '#') {
                in = In::Comment;
            } else if (at(i, "\"\"\"")) {
                in = In::LongBasic;
                // With the ++i at the end of the loop this steps over all three quotes. The triple
                // is tested before the single quote, or it would be read as an empty string and
                // the start of another.
                i += 2;
            } else if (c == '"') {
                in = In::Basic;
            } else if (at(i, "'''")) {
                in = In::LongLiteral;
                i += 2;
            } else if (c == '\'') {
                in = In::Literal;
            }
            break;
        case In::Comment:
            if (c == '\n') in = In::Text;
            break;
        case In::Basic:
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not close the string. A line
                // feed skipped this way never reaches the count at the top of the loop and is
                // counted here.
                ++i;
                if (i < t.size() && t[i] == '\n') ++line;
            } else if (c == '"' || c == '\n') {
                in = In::Text;
            }
            break;
        case In::Literal:
            if (c == '\'' || c == '\n') in = In::Text;
            break;
        case In::LongBasic:
            if (c == '\\') {
                if (high(i + 1)) return line;
                if (i + 1 < t.size() && (t[i + 1] == ' ' || t[i + 1] == '\t' || t[i + 1] == '\r' || t[i + 1] == '\n')) {
                    // A line-ending backslash: the white space after it is
                    // skipped, and the character that ends it looked at.
                    ++i;
                    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) {
                        // These line feeds are consumed inside the loop, so they are counted here
                        // and not again at the top.
                        if (t[i] == '\n') ++line;
                        ++i;
                    }
                    if (high(i)) return line;
                    // Goes on without the final ++i: the character that ended the white space may
                    // itself be a backslash or the closing quotes and must go through the switch.
                    continue;
                }
                ++i;
            } else if (at(i, "\"\"\"")) {
                in = In::Text;
                i += 2;
            }
            break;
        case In::LongLiteral:
            if (at(i, "'''")) {
                in = In::Text;
                i += 2;
            }
            break;
        }
        ++i;
    }
    return 0;
}

// Whether toml++ 3.3 cannot tell if `c` is white space: its table leaves
// these blocks to a switch that has no case for them (a trap under the
// sanitizers, undefined otherwise).
bool untold(std::uint32_t c) {
    // The blocks are 0x3FA (1018) code points wide from U+00A0. Block 0 ends at U+0499, block 11
    // is U+2C5E..U+3057 and block 63 starts at U+FB26, cut off here after U+FEFE. So U+00E9 gives
    // 73 / 1018 = 0 and is untold, while U+0500 gives 1120 / 1018 = 1 and is not.
    if (c < 0xA1 || c > 0xFEFE || c == 0x3000) return false;
    const std::uint32_t block = (c - 0xA0) / 0x3FA;
    return block == 0 || block == 11 || block == 63;
}

// `t` with every untold character replaced by one of the same length that
// toml++ can tell (U+0500, U+E000), so that a parse of it places errors on
// the same lines; nothing when there is none.
std::optional<std::string> withoutUntold(std::string_view t) {
    // The copy is made at the first replacement only, so a text without untold characters costs
    // one scan.
    std::optional<std::string> out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(t[k])); };
        const auto cont = [&](std::size_t k) { return k < t.size() && (b(k) & 0xC0) == 0x80; };
        std::uint32_t c = 0;
        std::size_t n = 0;
        // Bytes C3 A9 give (3 << 6) | 0x29 = U+00E9. Four-byte characters and stray bytes keep n
        // at 0 and are left as they are; the former lie above U+FEFE, where untold() is false
        // anyway.
        if (b(i) >= 0xC2 && b(i) <= 0xDF && cont(i + 1)) {
            c = ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F);
            n = 2;
        } else if (b(i) >= 0xE0 && b(i) <= 0xEF && cont(i + 1) && cont(i + 2)) {
            c = ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
            n = 3;
        }
        if (n == 0 || !untold(c)) continue;
        if (!out) out.emplace(t);
        // Equal lengths keep offsets in `out` and `t` aligned, so reading can go on from `t`.
        out->replace(i, n, n == 2 ? "\xD4\x80" : "\xEE\x80\x80");
        i += n - 1;
    }
    return out;
}

// Has to agree with the branches of readKey: a name missing here is rejected as unknown before
// readKey sees it.
bool isKnown(std::string_view key) {
    return key == "classes" || key == "scripts" || key == "allow" || key == "exclude" || key == "allow-paths";
}

// Anything that exists and is not a folder counts, symbolic links followed. A failing stat counts
// as absent, so the search moves on to the parent.
bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Result<std::string> readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // errno is saved at once, since building the message may change it; below, close() could
        // too.
        const int err = errno;
        return fail("open failed: path " + path + ": open " + path + ": " + std::strerror(err));
    }
    std::string bytes;
    char buf[16384];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return fail(path + ": read: " + std::strerror(err));
        }
        // Only a read of 0 bytes is the end; a short read just goes round again.
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// `name` relative to `folder` ('/'-separated), or empty when it is outside.
std::string relativeTo(std::string_view name, const std::string& cwd, const std::string& folder) {
    fs::path p(name);
    if (p.is_relative()) p = fs::path(cwd) / p;
    // Works on the text of the paths alone and resolves no symbolic links. With cwd /w/a and
    // folder /w, "../b.txt" becomes /w/b.txt and then "b.txt"; "../../x" becomes "../x", which is
    // outside.
    const fs::path rel = p.lexically_normal().lexically_relative(fs::path(folder));
    const std::string s = rel.generic_string();
    // The slash in "../" matters: a file called "..notes" is inside the folder. The folder itself
    // counts as outside.
    if (s.empty() || s == "." || s == ".." || s.starts_with("../")) return {};
    return s;
}

}  // namespace

Result<Policy> parsePolicy(std::string_view text, std::string_view shown) {
    if (const std::optional<std::string> told = withoutUntold(text)) {
        // Errors from the text toml++ can read; a text that is TOML holds
        // characters beyond ASCII in strings and comments only, where they
        // are safe but after a line-ending backslash.
        toml::parse_result trial = toml::parse(*told, shown);
        // The trial serves for its errors alone; its strings hold the replacement characters and
        // must not reach the policy.
        if (!trial) {
            const toml::parse_error& e = trial.error();
            return fail(std::string(shown) + ":" + std::to_string(e.source().begin.line) + ": " +
                        std::string(e.description()));
        }
        // Runs only once the trial has passed: by then a stray character can only be one after a
        // backslash, which is what the message says.
        if (const std::uint32_t line = strayLine(text); line != 0) {
            return fail(std::string(shown) + ":" + std::to_string(line) +
                        ": a character beyond ASCII after a backslash");
        }
    }
    toml::parse_result parsed = toml::parse(text, shown);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        return fail(std::string(shown) + ":" + std::to_string(e.source().begin.line) + ": " +
                    std::string(e.description()));
    }
    Policy p;
    Errors errors(shown);
    // Goes through all keys even after an error, so that the one on the lowest line is found.
    for (const auto& [key, value] : parsed.table()) {
        if (!isKnown(key.str())) {
            errors.unknown(key.source().begin.line, key.str());
            continue;
        }
        readKey(key.str(), value, p, errors);
    }
    if (errors.any()) return fail(errors.message());
    return p;
}

// A search that finds nothing is a success with an empty optional; a named file that cannot be
// read is an error. Relative paths are opened against the process's working folder, so `cwd` has
// to be that folder.
Result<std::optional<Found>> loadPolicy(const std::string& path, const std::string& cwd) {
    std::string file = path;
    fs::path folder;
    if (file.empty()) {
        // The working folder, then each parent up to the root.
        fs::path dir = fs::path(cwd).lexically_normal();
        std::string up;
        while (true) {
            if (isFile((dir / kPolicyName).string())) break;
            const fs::path parent = dir.parent_path();
            // The root is its own parent, which ends the climb.
            if (parent == dir || dir.empty()) return std::optional<Found>{};
            dir = parent;
            // Grows in step with `dir`: from /w/a/b with the file in /w, two rounds give
            // "../../.tallix.toml" and the folder /w.
            up += "../";
        }
        file = up + std::string(kPolicyName);
        folder = dir;
    } else {
        fs::path p(file);
        if (p.is_relative()) p = fs::path(cwd) / p;
        folder = p.lexically_normal().parent_path();
    }
    Result<std::string> text = readFile(file);
    if (!text) return std::unexpected(text.error());
    Result<Policy> policy = parsePolicy(*text, file);
    if (!policy) return std::unexpected(policy.error());
    std::string dir = folder.string();
    // A `cwd` written with a trailing slash keeps it through lexically_normal; it is dropped here,
    // except for the root itself.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return std::optional<Found>{Found{std::move(*policy), std::move(dir)}};
}

// Copies the folder but only refers to the two lists, so `found` must stay alive and in place as
// long as the Matcher.
Matcher::Matcher(const Found& found, std::string cwd)
    : folder_(found.folder),
      cwd_(std::move(cwd)),
      exclude_(found.policy.exclude),
      allowPaths_(found.policy.allowPaths) {}

InputRule Matcher::rule(std::string_view name) const {
    InputRule r;
    if (empty() || name == "-") return r;
    const std::string rel = relativeTo(name, cwd_, folder_);
    if (rel.empty()) return r;
    r.excluded = std::ranges::any_of(exclude_, [&](const std::string& g) { return globMatch(g, rel); });
    // Exclusion wins: the allow list of an excluded input stays empty.
    if (r.excluded) return r;
    for (const PathAllow& pa : allowPaths_) {
        if (globMatch(pa.glob, rel)) r.allow.insert(r.allow.end(), pa.allow.begin(), pa.allow.end());
    }
    return r;
}

}  // namespace tallix::policy
