// One run of the program: the command line, then the inputs, then the report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallix::app {

// The descriptors a run reads and writes.
struct RunIO {
    int in = 0;
    int out = 1;
    int err = 2;
};

// Runs the program on `args` (the arguments after argument zero) and answers
// its exit status: 0 for success, help and version, 1 for any failure.
// `argv0` gives the program name shown in the help text.
int run(const std::vector<std::string>& args, std::string_view argv0, const RunIO& io);

}  // namespace tallix::app
