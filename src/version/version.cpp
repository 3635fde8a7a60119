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

constexpr std::array<BuildSetting, 2> recordedInfo{{
    {"vcs.revision", TALLIX_VCS_REVISION},
    {"vcs.time", TALLIX_VCS_TIME},
}};

constexpr std::size_t revisionLength = 10;

}  // namespace

Settings builtSettings() {
    return {TALLIX_SETTING_VERSION, TALLIX_SETTING_PRIOR_VERSION, TALLIX_SETTING_BRANCH, TALLIX_SETTING_COMMIT,
            TALLIX_SETTING_COMMIT_TIME};
}

std::span<const BuildSetting> builtInfo() {
    // Nothing is recorded when the sources were not a git checkout.
    if (std::string_view(TALLIX_VCS_REVISION).empty()) return {};
    return recordedInfo;
}

std::string withUnicode(std::string_view text) {
    std::string s(text);
    s += " (Unicode ";
    s += UnicodeVersion;
    s += ')';
    return s;
}

std::pair<std::string, std::string> commitStamp(const Settings& settings, std::span<const BuildSetting> info) {
    if (!settings.Commit.empty()) return {std::string(settings.Commit), std::string(settings.CommitTime)};
    std::pair<std::string, std::string> stamp;
    for (const auto& [key, value] : info) {
        if (key == "vcs.revision") {
            if (value.size() >= revisionLength) stamp.first = value.substr(0, revisionLength);
        } else if (key == "vcs.time") {
            stamp.second = value;
        }
    }
    return stamp;
}

std::pair<std::string, std::string> commitStamp() { return commitStamp(builtSettings(), builtInfo()); }

std::string BinaryBuildVersion(bool full, const Settings& settings, std::span<const BuildSetting> info) {
    std::string line;
    if (!settings.Version.empty()) {
        line = "v";
        line += settings.Version;
        return withUnicode(line);
    }
    if (settings.Branch.empty()) {
        line = "UNKNOWN";
    } else {
        line = settings.Branch;
        line += " branch";
    }
    if (full) {
        if (!settings.PriorVersion.empty()) {
            line += " post-v";
            line += settings.PriorVersion;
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

std::string BinaryBuildVersion(bool full) { return BinaryBuildVersion(full, builtSettings(), builtInfo()); }

}  // namespace tallix::version
