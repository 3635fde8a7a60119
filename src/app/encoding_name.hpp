// The value of --encoding as the user wrote it: White_Space around the name
// is dropped before scan::parseEncoding reads it.
#pragma once

#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "scan/encoding.hpp"

namespace tallix::app {

// The encoding `value` names, white space around it ignored (" Utf-16-LE ");
// messages quote the value whole. Empty: none was requested.
Result<std::optional<scan::Encoding>> parseEncoding(std::string_view value);

}  // namespace tallix::app
