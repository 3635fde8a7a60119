// Input collection: every input decoded completely, in command-line order,
// into the run's code point counts (and, when every character is to be
// reported, each input's code point sequence).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "report/results.hpp"

namespace tallix::app {

// Told, as soon as an input is decoded, that its byte-order mark overrode the
// requested encoding: (input name, the mark's label, the requested name).
using OverrideNotice = std::function<void(std::string_view source, std::string_view bom, std::string_view requested)>;

struct CollectRequest {
    int stdinFd = 0;
    std::vector<std::string> names;  // file names; none means standard input
    std::string encoding;            // canonical name, empty when none was requested
    bool keepSequences = false;
    unsigned jobs = 1;  // threads a large file may be decoded on
};

// Stops at the first input that cannot be opened, read or decoded.
Status collect(const CollectRequest& request, report::RunInputs& out, const OverrideNotice& notice);

}  // namespace tallix::app
