/*
 * Builds the version line and the commit stamp from strings fixed at compile time. The macros
 * default to empty strings, so an empty value means not known and its part is left out. The
 * overloads that take settings and info work on what they are given, and the short ones pass them
 * the compiled-in values.
 */
#include "version/version.hpp"

#include <array>

namespace tallix::version {

// The build passes these in; a build that does not knows nothing.
#ifndef TALLIX_SETTING_VERSION
#define TALLIX_SETTING_VERSION ""
#endif
#ifndef TALLIX_SETTING_PRIOR_VERSION
#define TALLIX_SETTING_PRIOR_VERSION ""
#endif
#ifndef TALLIX_SETTING_BRANCH
#define TALLIX_SETTING_BRANCH ""
#endif
#ifndef TALLIX_SETTING_COMMIT
#define TALLIX_SETTING_COMMIT ""
#endif
#ifndef TALLIX_SETTING_COMMIT_TIME
#define TALLIX_SETTING_COMMIT_TIME ""
#endif
#ifndef TALLIX_VCS_REVISION
#define TALLIX_VCS_REVISION ""
#endif
#ifndef TALLIX_VCS_TIME
#define TALLIX_VCS_TIME ""
#endif

namespace {

constexpr std::array<BuildSetting, 2> kRecordedInfo{{
    {"vcs.revision", TALLIX_VCS_REVISION},
    {"vcs.time", TALLIX_VCS_TIME},
}};

constexpr std::size_t kRevisionLength = 10;

}  // namespace

Settings builtSettings() {
    return {TALLIX_SETTING_VERSION, TALLIX_SETTING_PRIOR_VERSION, TALLIX_SETTING_BRANCH, TALLIX_SETTING_COMMIT,
            TALLIX_SETTING_COMMIT_TIME};
}

std::span<const BuildSetting> builtInfo() {
    // Nothing is recorded when the sources were not a git checkout.
    if (std::string_view(TALLIX_VCS_REVISION).empty()) return {};
    // The span points at a constant with static storage, so it stays valid after the return.
    return kRecordedInfo;
}

std::string withUnicode(std::string_view text) {
    std::string s(text);
    s += " (Unicode ";
    s += kUnicodeVersion;
    s += ')';
    return s;
}

std::pair<std::string, std::string> commitStamp(const Settings& settings, std::span<const BuildSetting> info) {
    // A set commit brings its own time, even an empty one; the two sources are not mixed.
    if (!settings.commit.empty()) return {std::string(settings.commit), std::string(settings.commitTime)};
    std::pair<std::string, std::string> stamp;
    for (const auto& [key, value] : info) {
        if (key == "vcs.revision") {
            // A value under 10 bytes leaves the revision empty, and the version line then drops
            // the time as well.
            if (value.size() >= kRevisionLength) stamp.first = value.substr(0, kRevisionLength);
        } else if (key == "vcs.time") {
            stamp.second = value;
        }
    }
    return stamp;
}

std::pair<std::string, std::string> commitStamp() { return commitStamp(builtSettings(), builtInfo()); }

std::string binaryBuildVersion(bool full, const Settings& settings, std::span<const BuildSetting> info) {
    std::string line;
    // A release version wins over branch and commit, and full changes nothing: 1.2 gives "v1.2"
    // and the Unicode suffix.
    if (!settings.version.empty()) {
        line = "v";
        line += settings.version;
        return withUnicode(line);
    }
    if (settings.branch.empty()) {
        line = "UNKNOWN";
    } else {
        line = settings.branch;
        line += " branch";
    }
    // With branch main, prior version 1.1 and revision 0123456789 this gives "main branch
    // post-v1.1 [0123456789]", then the time.
    if (full) {
        if (!settings.priorVersion.empty()) {
            line += " post-v";
            line += settings.priorVersion;
        }
        const auto [revision, time] = commitStamp(settings, info);
        if (!revision.empty()) {
            line += " [";
            line += revision;
            line += ']';
            if (!time.empty()) {
                line += ' ';
                line += time;
            }
        }
    }
    return withUnicode(line);
}

std::string binaryBuildVersion(bool full) { return binaryBuildVersion(full, builtSettings(), builtInfo()); }

}  // namespace tallix::version
