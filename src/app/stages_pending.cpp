// Stands in for the input and report stages until they are built: a run that
// gets past the command line says so and fails.
#include "app/stages.hpp"

namespace tallix::app {

int runInputsAndReport(const Options& /*options*/, const std::vector<std::string>& /*files*/,
                       const RunIO& /*io*/, Logger& log) {
    log.error("reading inputs is not available in this build");
    return 1;
}

}  // namespace tallix::app
