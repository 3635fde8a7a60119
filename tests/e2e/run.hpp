// The one way the end-to-end tests run the program and check a run: exact
// standard output, standard error and exit status, and no signal or timeout.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.hpp"

namespace tallix::e2e {

struct Expected {
    std::string out;
    std::string err;
    int status;
};

// The arguments of a call, for failure messages: "[--json] [a.txt] ".
inline std::string describeArgs(const Invocation& call) {
    std::string label;
    for (const std::string& a : call.args) label += "[" + a + "] ";
    return label;
}

// Runs `call` and compares everything; `what` names the case (the arguments
// when empty).
inline void expectRun(const Invocation& call, const Expected& want, const std::string& what = "") {
    const std::string label = what.empty() ? describeArgs(call) : what;
    const RunResult r = runTallix(call);
    ASSERT_FALSE(r.timedOut) << label;
    EXPECT_EQ(r.signal, 0) << label;
    EXPECT_EQ(r.status, want.status) << label;
    EXPECT_EQ(r.out, want.out) << label;
    EXPECT_EQ(r.err, want.err) << label;
}

}  // namespace tallix::e2e
