#include "policy/policy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "policy/glob.hpp"

// toml++ as headers only, without exceptions: nothing of it is linked.
#define TOML_HEADER_ONLY 1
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
            errors.add(line, key, inQuotes(item) + " is not a code point or range");
            return std::nullopt;
        }
        out.push_back(*r);
    }
    return out;
}

// A glob of the file: relative, not empty.
bool goodGlob(std::string_view glob, std::uint32_t line, std::string_view key, Errors& errors) {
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

bool isKnown(std::string_view key) {
    return key == "classes" || key == "scripts" || key == "allow" || key == "exclude" || key == "allow-paths";
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Result<std::string> readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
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
    const fs::path rel = p.lexically_normal().lexically_relative(fs::path(folder));
    const std::string s = rel.generic_string();
    if (s.empty() || s == "." || s == ".." || s.starts_with("../")) return {};
    return s;
}

}  // namespace

Result<Policy> parsePolicy(std::string_view text, std::string_view shown) {
    toml::parse_result parsed = toml::parse(text, shown);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        return fail(std::string(shown) + ":" + std::to_string(e.source().begin.line) + ": " +
                    std::string(e.description()));
    }
    Policy p;
    Errors errors(shown);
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
            if (parent == dir || dir.empty()) return std::optional<Found>{};
            dir = parent;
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
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return std::optional<Found>{Found{std::move(*policy), std::move(dir)}};
}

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
    if (r.excluded) return r;
    for (const PathAllow& pa : allowPaths_) {
        if (globMatch(pa.glob, rel)) r.allow.insert(r.allow.end(), pa.allow.begin(), pa.allow.end());
    }
    return r;
}

}  // namespace tallix::policy
