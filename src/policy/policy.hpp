// The policy file of the check, .tallix.toml: the classes, the script
// level, code points allowed everywhere or under some paths, and inputs left
// out. Read strictly: a malformed file, an unknown key or a value of the
// wrong kind is an error naming the file, the line and the key, never a
// default.
//
//   classes = "bidi,invisible,confusable"     # as --check=CLASSES
//   scripts = "highly"                        # highly, moderately, single or ascii
//   allow = ["U+00A0", "U+2000..U+200A"]      # code points and ranges
//   exclude = ["fuzz/corpus/**", "*.png"]     # inputs skipped
//   [allow-paths]
//   "docs/**" = ["U+00A0", "U+202F"]          # allowed under these paths
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "check/classes.hpp"

namespace tallix::policy {

// The file looked for in the working folder and its parents.
inline constexpr std::string_view kPolicyName = ".tallix.toml";

// The values of `scripts`.
inline constexpr std::array<std::string_view, 4> kScriptLevels{"highly", "moderately", "single", "ascii"};

struct PathAllow {
    std::string glob;
    std::vector<check::AllowRange> allow;
};

struct Policy {
    std::optional<check::ClassSet> classes;  // when the file names them
    std::string scripts;                     // one of kScriptLevels, or empty
    std::vector<check::AllowRange> allow;
    std::vector<PathAllow> allowPaths;  // in file order
    std::vector<std::string> exclude;
};

// The policy in `text`, read from the file shown as `shown` in messages
// ("FILE:LINE: key \"allow\": ...").
Result<Policy> parsePolicy(std::string_view text, std::string_view shown);

// A policy file in effect, and the absolute folder its paths are relative to.
struct Found {
    Policy policy;
    std::string folder;
};

// The file named `path` (as given), or with an empty path the first
// .tallix.toml in `cwd` (absolute) or its parents, shown relative to `cwd`
// ("../.tallix.toml"); nothing when there is none.
Result<std::optional<Found>> loadPolicy(const std::string& path, const std::string& cwd);

// What a policy says of one input.
struct InputRule {
    bool excluded = false;
    std::vector<check::AllowRange> allow;  // besides the policy's own allow list
};

// The policy's globs against input names as given, relative to `cwd`.
class Matcher {
public:
    Matcher(const Found& found, std::string cwd);
    // "-" (standard input) is never excluded nor under a path.
    InputRule rule(std::string_view name) const;
    bool empty() const { return exclude_.empty() && allowPaths_.empty(); }

private:
    std::string folder_;
    std::string cwd_;
    const std::vector<std::string>& exclude_;
    const std::vector<PathAllow>& allowPaths_;
};

}  // namespace tallix::policy
