// Failures as values: a finished message, optionally wrapping the error
// that caused it, handed up through std::expected.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tallix {

class Error {
public:
    // A named value that tells more about a failure than its message, such as
    // where in an input it happened; the log shows them as attributes.
    struct Detail {
        std::string key;
        std::variant<std::string, std::int64_t> value;
    };

    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}

    // The finished message, as it reaches the user.
    const std::string& text() const { return message_; }

    const std::vector<Detail>& details() const { return details_; }
    Error& with(std::string key, std::variant<std::string, std::int64_t> value) {
        details_.push_back({std::move(key), std::move(value)});
        return *this;
    }

private:
    std::string message_;
    std::vector<Detail> details_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected<Error>(Error(std::move(message))); }

}  // namespace tallix
