// The README's usage block is the program's own help text at 80 columns.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e/harness.hpp"

namespace tallix::e2e {
namespace {

// The lines between the fence after the heading "## Usage" and the closing
// fence, each with its line break.
std::string usageBlock(const std::string& readme) {
    const std::size_t heading = readme.find("\n## Usage\n");
    if (heading == std::string::npos) return "(no \"## Usage\" heading)";
    const std::size_t open = readme.find("\n```", heading + 1);
    if (open == std::string::npos) return "(no code block after \"## Usage\")";
    const std::size_t start = readme.find('\n', open + 1) + 1;
    const std::size_t close = readme.find("\n```", start - 1);
    return readme.substr(start, close + 1 - start);
}

TEST(Readme, UsageIsTheHelpText) {
    std::ifstream in(std::string(TALLIX_SOURCE_DIR) + "/README.md", std::ios::binary);
    const std::string readme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Invocation call;
    call.args = {"--help"};
    call.argv0 = "tallix";
    const RunResult r = runTallix(call);  // standard output is a pipe: 80 columns
    ASSERT_EQ(r.status, 0);
    // The program ends its help with one empty line; the block does not.
    std::string help = r.out;
    if (help.ends_with("\n\n")) help.pop_back();
    EXPECT_EQ(usageBlock(readme), help) << "update the usage block of README.md to the output of `tallix --help`";
}

}  // namespace
}  // namespace tallix::e2e
