#include <csignal>
#include <string>
#include <vector>

#include "app/run.hpp"

int main(int argc, char** argv) {
    // A closed pipe on standard output shows up as a failed write (EPIPE),
    // which the run answers by stopping quietly, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tallix::app::run(args, argc > 0 ? argv[0] : "", tallix::app::RunIO{});
}
