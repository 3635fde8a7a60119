// Failures as values: a finished message, optionally wrapping the error
// that caused it, handed up through std::expected.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace tallix {

// A code point as the tables and decoders see it: signed 32 bits, valid
// from 0 to 0x10FFFF. Lookups answer "not found" for anything else.
using CodePoint = std::int32_t;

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
