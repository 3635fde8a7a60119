// The version line: a release names its version; a development build names
// its branch, the release it follows and the commit it was built from. Every
// form ends with the Unicode version of the property tables.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ucd/registry.hpp"

namespace tallix::version {

// The Unicode version of the property tables.
using ucd::kUnicodeVersion;

// The build-time settings; each may be empty.
struct Settings {
    std::string_view version;       // release version, without a leading "v"
    std::string_view priorVersion;  // the release a development build follows
    std::string_view branch;
    std::string_view commit;
    std::string_view commitTime;
};

// One key/value pair of the build information recorded about the sources
// ("vcs.revision", "vcs.time").
using BuildSetting = std::pair<std::string_view, std::string_view>;

// The settings and build information compiled into this program.
Settings builtSettings();
std::span<const BuildSetting> builtInfo();

// `text` followed by " (Unicode 18.0.0)".
std::string withUnicode(std::string_view text);

// The commit revision (at most its first 10 bytes) and time, either possibly
// empty: the Commit setting when set, else the build information.
std::pair<std::string, std::string> commitStamp(const Settings& settings, std::span<const BuildSetting> info);
std::pair<std::string, std::string> commitStamp();

// The version line, without a line break. `full` adds the prior release and
// the commit stamp to a development build's line.
std::string binaryBuildVersion(bool full, const Settings& settings, std::span<const BuildSetting> info);
std::string binaryBuildVersion(bool full);

}  // namespace tallix::version
