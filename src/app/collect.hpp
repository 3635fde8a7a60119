// Input collection: every input decoded completely, in command-line order,
// into the run's code point counts (and, when every character is to be
// reported, each input's code point sequence).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "measure/measures.hpp"
#include "pipeline/settle.hpp"
#include "report/inputs.hpp"
#include "scan/encoding.hpp"

namespace tallix::app {

// What collection tells the rest of the run while it goes.
struct CollectHooks {
    // As an input is opened, before it is read.
    std::function<void(std::string_view source)> started;
    // As soon as an input is decoded in full, each warning it calls for.
    std::function<void(const pipeline::Diagnostic& warning)> told;
    // With `keepGoing`, an input that could not be opened, read or decoded;
    // it is left out of the run.
    std::function<void(const Error& error)> failed;
    // With `perInput`, each input read in full, with its own counts, before
    // they are added to the run's.
    std::function<Status(const report::InputSource& input, const scan::CodePointCounts& counts)> inputDone;
};

struct CollectRequest {
    int stdinFd = 0;
    std::vector<std::string> names;          // file names; none means standard input
    std::optional<scan::Encoding> encoding;  // none when none was requested
    bool keepSequences = false;
    bool keepGoing = false;  // leave out failed inputs instead of stopping
    bool perInput = false;   // hand each input's counts to hooks.inputDone
    bool noInputs = false;   // an empty list of names: read nothing, not standard input
    // With --measure: counts the measures of each input, left in the input's
    // record and added up in the run's.
    measure::Measures* measures = nullptr;
    unsigned jobs = 1;  // threads a large file may be decoded on
};

struct CollectOutcome {
    Status status;               // the error that ended collection, if any
    std::uint64_t failures = 0;  // inputs left out with keepGoing
};

// Without keepGoing, stops at the first input that cannot be opened, read or
// decoded; with it, leaves such inputs out and goes on.
CollectOutcome collect(const CollectRequest& request, report::RunInputs& out, const CollectHooks& hooks);

}  // namespace tallix::app
