// The one way the end-to-end tests run the program and check a run: exact
// standard output, standard error and exit status, and no signal or timeout.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"

namespace tallix::e2e {

struct Expected {
    std::string out;
    std::string err;
    int status;
};

// Runs the program in the folder of `files` with `args`, `stdinBytes` on
// its standard input.
inline RunResult runIn(const Files& files, std::vector<std::string> args, std::string stdinBytes = "") {
    return runTallix({.args = std::move(args), .stdinBytes = std::move(stdinBytes), .workDir = files.dir()});
}

// The arguments of a call, for failure messages: "[--json] [a.txt] ".
inline std::string describeArgs(const Invocation& call) {
    std::string label;
    for (const std::string& a : call.args) label += "[" + a + "] ";
    return label;
}

// Compares everything of a finished run; `label` names the case.
inline void expectResult(const RunResult& r, const Expected& want, const std::string& label) {
    ASSERT_FALSE(r.timedOut) << label;
    EXPECT_EQ(r.signal, 0) << label;
    EXPECT_EQ(r.status, want.status) << label;
    EXPECT_EQ(r.out, want.out) << label;
    EXPECT_EQ(r.err, want.err) << label;
}

// Runs `call` and compares everything; `what` names the case (the arguments
// when empty).
inline void expectRun(const Invocation& call, const Expected& want, const std::string& what = "") {
    expectResult(runTallix(call), want, what.empty() ? describeArgs(call) : what);
}

}  // namespace tallix::e2e
