// docgen: writes the man page and the shell completion scripts from the
// option table, at build time.
//
//   docgen TEMPLATE OUTDIR
//
// TEMPLATE is the man page in roff with placeholders: a line "@OPTIONS@"
// becomes the OPTIONS section body; @VERSION@, @DATE@ and
// @UNICODE_VERSION@ are replaced wherever they stand. OUTDIR receives
// tallix.1, tallix.bash, _tallix (zsh) and tallix.fish.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/docs.hpp"
#include "version/version.hpp"

namespace {

constexpr std::string_view kProgram = "tallix";

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

bool writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out) {
        std::cerr << "docgen: cannot write " << path << "\n";
        return false;
    }
    return true;
}

// The page's date: that of the commit the build was made from, so that the
// page is the same on every build of one commit; outside a checkout, the
// SOURCE_DATE_EPOCH of a reproducible build, else today.
std::string pageDate() {
    const std::string time = tallix::version::commitStamp().second;
    if (!time.empty()) return time.substr(0, time.find('T'));
    std::time_t when = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char* end = nullptr;
        const long long v = std::strtoll(epoch, &end, 10);
        if (*end == '\0' && v >= 0) when = static_cast<std::time_t>(v);
    }
    std::tm utc{};
    gmtime_r(&when, &utc);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: docgen TEMPLATE OUTDIR\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "docgen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    std::string page = buf.str();

    if (page.find("\n@OPTIONS@\n") == std::string::npos) {
        std::cerr << "docgen: " << argv[1] << " has no @OPTIONS@ line\n";
        return 1;
    }
    std::string options(1, '\n');
    options += tallix::app::manOptions();
    replaceAll(page, "\n@OPTIONS@\n", options);
    replaceAll(page, "@DATE@", pageDate());
    replaceAll(page, "@VERSION@", tallix::version::builtSettings().version);
    replaceAll(page, "@UNICODE_VERSION@", tallix::version::kUnicodeVersion);

    const std::string dir = argv[2];
    const bool ok = writeFile(dir + "/tallix.1", page) &&
                    writeFile(dir + "/tallix.bash", tallix::app::bashCompletion(kProgram)) &&
                    writeFile(dir + "/_tallix", tallix::app::zshCompletion(kProgram)) &&
                    writeFile(dir + "/tallix.fish", tallix::app::fishCompletion(kProgram));
    return ok ? 0 : 1;
}
