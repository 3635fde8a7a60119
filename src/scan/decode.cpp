#include "scan/decode.hpp"

#include <string>

namespace tallix::scan {

Error readError(std::string_view name, std::int64_t offset, const Error& cause) {
    return Error(std::string(name) + ": read at byte " + std::to_string(offset) + ": " + cause.text());
}

Error decodeError(std::string_view name, std::string_view what, std::int64_t offset) {
    return Error(std::string(name) + ": " + std::string(what) + " at byte " + std::to_string(offset));
}

}  // namespace tallix::scan
