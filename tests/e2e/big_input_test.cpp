// More than 2^32 code points through a pipe: every count in the report must
// hold the full number, not what is left of it after 32 bits. Gigabytes of
// input take a while, so the test is left out of the default run; run it
// with --gtest_also_run_disabled_tests --gtest_filter='BigInput.*'.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/expected.hpp"

#ifndef TALLIX_BINARY
#error "TALLIX_BINARY must name the built tallix executable"
#endif

namespace tallix::e2e {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces every ":2" (the counts of two letters) with ":" and `count`.
std::string withCount(std::string doc, const std::string& count) {
    for (std::size_t at = 0; (at = doc.find(":2", at)) != std::string::npos; at += count.size() + 1) {
        doc.replace(at, 2, ":" + count);
    }
    return doc;
}

TEST(BigInput, DISABLED_MoreThan4GiBCodePointsThroughAPipe) {
    constexpr std::uint64_t kCount = 4'300'000'000;  // 2^32 is 4'294'967'296
    static_assert(kCount > (std::uint64_t{1} << 32));

    std::string tmpl = (fs::temp_directory_path() / "tallix-big-XXXXXX").string();
    const std::string dir = ::mkdtemp(tmpl.data());
    const std::string outPath = dir + "/out", errPath = dir + "/err";

    ::signal(SIGPIPE, SIG_IGN);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char arg0[] = TALLIX_BINARY;
    char arg1[] = "--json";
    char* argv[] = {arg0, arg1, nullptr};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::dup2(pipe[0], 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    ::close(pipe[0]);
    ::close(out);
    ::close(err);

    const std::string block(1 << 20, 'A');
    std::uint64_t left = kCount;
    while (left > 0) {
        const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
        const ssize_t w = ::write(pipe[1], block.data(), n);
        if (w < 0 && errno == EINTR) continue;
        ASSERT_GT(w, 0) << "the program stopped reading with " << left << " bytes to go";
        left -= static_cast<std::uint64_t>(w);
    }
    ::close(pipe[1]);
    int ws = 0;
    ASSERT_EQ(::waitpid(pid, &ws, 0), pid);

    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
    EXPECT_EQ(readAll(errPath), "");
    EXPECT_EQ(readAll(outPath), withCount(kAggregateAB, std::to_string(kCount)));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tallix::e2e
