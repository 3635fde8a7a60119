/*
 * Runs tables of settings and build information through the code that forms the version line, and
 * compares the exact text. One table covers the choice of commit and time alone, the other the
 * complete line, in which that stamp follows the branch. The expected Unicode suffix is built from
 * the tables' own version constant, so new tables need no change to the cases.
 */
#include "version/version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallix::version {
namespace {

constexpr std::string_view kRevision = "0123456789abcdef0123456789abcdef01234567";
constexpr std::string_view kTime = "2024-05-01T12:34:56Z";

// Rows are filled by position, as are the Settings inside them: version, prior release, branch,
// commit, commit time. A new field in the middle would shift the values of every row.
struct Case {
    const char* what;
    Settings settings;
    std::vector<BuildSetting> info;
    bool full;
    std::string want;
};

// " (Unicode <version of the tables>)", the end of every version line.
const std::string kUnicode = " (Unicode " + std::string(kUnicodeVersion) + ")";

// A set version wins over everything else. Without one the line starts with the branch, or with
// UNKNOWN if that is empty too. The full form then adds the prior release, the commit in brackets
// and the time. The time appears only beside a commit, and a commit from the settings is not
// paired with the time from the build information: "abc" without a time gives "dev branch [abc]".
TEST(BinaryBuildVersion, Table) {
    const Settings release{"0.2.0", "0.2.0", "release", "", ""};
    const Settings branch{"", "0.2.0", "release", "", ""};
    const Settings branchOnly{"", "", "release", "", ""};
    const std::vector<BuildSetting> vcs{{"vcs.revision", kRevision}, {"vcs.time", kTime}};
    const Case cases[] = {
        {"release", release, {}, true, "v0.2.0" + kUnicode},
        {"release, short form", release, {}, false, "v0.2.0" + kUnicode},
        {"release ignores branch and commit", {"1.0.0", "0.9.0", "main", "abc", "T"}, vcs, true, "v1.0.0" + kUnicode},
        {"nothing set", {}, {}, true, "UNKNOWN" + kUnicode},
        {"nothing set, build information", {}, vcs, true, "UNKNOWN [0123456789] 2024-05-01T12:34:56Z" + kUnicode},
        {"branch and prior release", branch, {}, true, "release branch post-v0.2.0" + kUnicode},
        {"branch, build information", branchOnly, vcs, true,
         "release branch [0123456789] 2024-05-01T12:34:56Z" + kUnicode},
        {"branch, prior and build information", branch, vcs, true,
         "release branch post-v0.2.0 [0123456789] 2024-05-01T12:34:56Z" + kUnicode},
        {"short form", branch, vcs, false, "release branch" + kUnicode},
        {"revision of 9 bytes is ignored, and so the time",
         branchOnly,
         {{"vcs.revision", "012345678"}, {"vcs.time", kTime}},
         true,
         "release branch" + kUnicode},
        {"revision of exactly 10 bytes",
         branchOnly,
         {{"vcs.revision", "0123456789"}},
         true,
         "release branch [0123456789]" + kUnicode},
        {"commit setting without time", {"", "", "dev", "abc", ""}, vcs, true, "dev branch [abc]" + kUnicode},
        {"commit setting is shown whole",
         {"", "", "dev", "0123456789abcdef", "T"},
         vcs,
         true,
         "dev branch [0123456789abcdef] T" + kUnicode},
        {"commit time alone", {"", "", "dev", "", "T"}, {}, true, "dev branch" + kUnicode},
    };
    // EXPECT lets the remaining rows run after a failure, and the row's title tells which one
    // failed.
    for (const Case& c : cases) EXPECT_EQ(binaryBuildVersion(c.full, c.settings, c.info), c.want) << c.what;
}

struct StampCase {
    const char* what;
    Settings settings;
    std::vector<BuildSetting> info;
    std::string_view revision;
    std::string_view time;
};

// A revision from the build information needs at least 10 bytes and is cut to 10; a shorter one is
// skipped and leaves an earlier one standing. A commit from the settings is neither measured nor
// cut, so "c0ffee" stays whole. A time without a revision is still returned here, although the
// version line leaves it out.
TEST(CommitStamp, Table) {
    const StampCase cases[] = {
        {"no information", {}, {}, "", ""},
        {"commit settings win", {"", "", "", "c0ffee", "T1"}, {{"vcs.revision", kRevision}}, "c0ffee", "T1"},
        {"revision cut to 10 bytes", {}, {{"vcs.revision", kRevision}}, "0123456789", ""},
        {"time alone", {}, {{"vcs.time", kTime}}, "", kTime},
        {"later revision overrides",
         {},
         {{"vcs.revision", kRevision}, {"vcs.revision", "fedcba9876543"}},
         "fedcba9876",
         ""},
        {"shorter later revision changes nothing",
         {},
         {{"vcs.revision", kRevision}, {"vcs.revision", "abc"}},
         "0123456789",
         ""},
        {"later time overrides", {}, {{"vcs.time", "T1"}, {"vcs.time", "T2"}}, "", "T2"},
        {"other keys are ignored", {}, {{"vcs.modified", "true"}, {"GOOS", "x"}}, "", ""},
    };
    for (const StampCase& c : cases) {
        const auto [revision, time] = commitStamp(c.settings, c.info);
        EXPECT_EQ(revision, c.revision) << c.what;
        EXPECT_EQ(time, c.time) << c.what;
    }
}

TEST(WithUnicode, AppendsTheTablesVersion) {
    EXPECT_EQ(withUnicode("x"), "x" + kUnicode);
    // The suffix brings its own leading space, so even an empty text yields a line that starts
    // with one.
    EXPECT_EQ(withUnicode(""), kUnicode);
}

}  // namespace
}  // namespace tallix::version
