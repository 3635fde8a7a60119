// The generator's self-checks: figures that the tables must show, compared
// with what the UCD files gave. Every difference is kept, and the run fails
// after listing them all, each naming the table and both figures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tablegen {

class Checker {
public:
    void equal(std::string_view table, std::string_view what, std::int64_t got, std::int64_t want) {
        if (got != want) {
            problems_.push_back(std::string(table) + ": " + std::string(what) + " is " + std::to_string(got) +
                                ", expected " + std::to_string(want));
        }
    }

    void equal(std::string_view table, std::string_view what, std::string_view got, std::string_view want) {
        if (got != want) {
            problems_.push_back(std::string(table) + ": " + std::string(what) + " is " + std::string(got) +
                                ", expected " + std::string(want));
        }
    }

    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::vector<std::string> problems_;
};

}  // namespace tablegen
