// The stages of a run after the command line has been accepted.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/log.hpp"
#include "app/options.hpp"
#include "app/run.hpp"
#include "base/error.hpp"
#include "pipeline/read.hpp"
#include "pipeline/settle.hpp"
#include "policy/policy.hpp"
#include "scan/encoding.hpp"

namespace tallix::app {

// Reads every input named in `files` (standard input when there is none) and
// writes the report the options ask for; answers the run's exit status.
int runInputsAndReport(const Options& options, const std::vector<std::string>& files, const RunIO& io, Logger& log);

// Says a warning of the reading of an input in the log.
void tell(Logger& log, const pipeline::Diagnostic& warning);

// The inputs of a check or an inventory: names (none: standard input,
// unless `none` says the list was empty), the canonical encoding and the
// threads to read on.
struct CheckInputs {
    const std::vector<std::string>& names;
    bool none;
    std::optional<scan::Encoding> encoding;  // as requested, when it was
    unsigned jobs = 1;
    // Told of each input as its turn comes (the progress display), and told
    // to stop that display before the output is finished.
    std::function<void(std::string_view name)> reading;
    std::function<void()> stopProgress;
};

// The pipeline's request for `inputs` as a check reads them: small files
// read ahead, large ones in pieces; a mode that reads otherwise changes what
// it needs.
pipeline::Request requestFor(const Options& options, const CheckInputs& inputs, const RunIO& io);
// The pipeline's hooks of every mode but the report's: the progress display
// told of each input, warnings and failures said in the log.
pipeline::Hooks hooksFor(const CheckInputs& inputs, Logger& log);

// The working folder, absolute; empty when it cannot be told.
std::string workingFolder();

// The policy file of a check or a strip: the one --config names, else the
// first .tallix.toml in `cwd` or its parents; none with --no-config.
Result<std::optional<policy::Found>> findPolicy(const Options& options, const std::string& cwd);

// What the policy file settles for every input, into `settled`: its allowed
// code points join the allow list, and its script level holds unless
// --scripts was given. Its classes and paths are the caller's.
void settlePolicy(Options& settled, const policy::Policy& policy);

// The inputs through the character check: its findings in the form the
// options ask for; status 2 when anything was found, else 1 on any error.
int runCheck(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log);

// The inputs as an inventory of their distinct characters.
int runInventory(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log);

// The inputs as JSON Lines of their segments (--segments), written as they
// are read; status 1 on any error.
int runSegments(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log);
// The text of the inputs through the filters the options ask for
// (--strip, --normalize) on standard output; status 1 on any error.
int runFilter(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log);

}  // namespace tallix::app
