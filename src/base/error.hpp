// Failures as values: a finished message, optionally wrapping the error
// that caused it, handed up through std::expected.
#pragma once

#include <expected>
#include <string>
#include <utility>

// Older sources (the bulk UTF-8 kernels) still take CodePoint from here.
#include "base/code_point.hpp"

namespace tallix {

class Error {
public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}

    // The finished message, as it reaches the user.
    const std::string& text() const { return message_; }

private:
    std::string message_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected<Error>(Error(std::move(message))); }

}  // namespace tallix
