// The SARIF output checked by Microsoft's SARIF validator, installed from
// npm into a cache folder beside the built program on first use. Without
// npm or the network the test says so and is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"

namespace tallix::e2e {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The validator's path, installed when missing; empty when it cannot be.
std::string validator(std::string& why) {
    const fs::path cache = fs::path(TALLIX_BINARY).parent_path() / "sarif-multitool";
    const fs::path tool = cache / "node_modules" / ".bin" / "sarif-multitool";
    if (fs::exists(tool)) return tool.string();
    const std::string command = "npm install --silent --no-audit --no-fund --prefix '" + cache.string() +
                                "' @microsoft/sarif-multitool > '" + (cache.string() + ".log") + "' 2>&1";
    fs::create_directories(cache);
    if (std::system(command.c_str()) != 0 || !fs::exists(tool)) {
        why = "npm install @microsoft/sarif-multitool failed (see " + cache.string() + ".log)";
        return {};
    }
    return tool.string();
}

TEST(Sarif, ValidatesWithoutErrors) {
    std::string why;
    const std::string tool = validator(why);
    if (tool.empty()) GTEST_SKIP() << "SARIF validator not available: " << why;

    Files files;
    files.write("a b.c", "/* \xE2\x80\xAE } */\nuser = p\xD0\xB0ypal;\n");
    files.write("clean.txt", "nothing here\n");
    files.write("ctl.txt", "x\x07y\xEF\xBF\xBF\n");
    // Skipped as not text: the invocation's notifications.
    files.write("logo.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    files.write("data.bin", std::string("RIFF\0\0", 6));
    // With a baseline, results carry line hashes among their fingerprints.
    files.write("empty.json", "{\"findings\":[]}");
    // An input that cannot be read, with --keep-going: an error notification.
    const RunResult r = runIn(files, {"--sarif", "--check=all", "--baseline=empty.json", "-k", "a b.c", "clean.txt",
                                      files.path("ctl.txt"), "logo.png", "data.bin", "gone.txt"});
    ASSERT_EQ(r.status, 2) << r.err;
    ASSERT_NE(r.out.find("\"toolExecutionNotifications\""), std::string::npos) << r.out;
    ASSERT_NE(r.out.find("\"partialFingerprints\""), std::string::npos) << r.out;
    files.write("out.sarif", r.out);

    const std::string log = files.path("validator.txt");
    const std::string command = "'" + tool + "' validate '" + files.path("out.sarif") + "' -o '" +
                                files.path("result.sarif") + "' > '" + log + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(log);
    const std::string result = readFile(files.path("result.sarif"));
    ASSERT_FALSE(result.empty()) << readFile(log);
    EXPECT_EQ(result.find("\"level\": \"error\""), std::string::npos) << result;
    EXPECT_EQ(result.find("\"level\":\"error\""), std::string::npos) << result;
    EXPECT_EQ(readFile(log).find(": error "), std::string::npos) << readFile(log);
}

}  // namespace
}  // namespace tallix::e2e
