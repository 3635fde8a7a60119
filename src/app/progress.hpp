// A one-line progress display on a terminal for long runs: bytes read (of
// the total, when the inputs' sizes are known), the rate, and the input now
// being read. It appears only after a second, is redrawn a few times a
// second from a thread of its own, and is erased before the report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/log.hpp"

namespace tallix::app {

// The display's text, at most `columns` - 1 columns wide (names are shown
// safely and cut to fit): "tallix: 1.5 GiB of 4.0 GiB (37%), 812.3 MiB/s, big.txt".
// `total` 0 means unknown.
std::string progressLine(std::uint64_t done, std::uint64_t total, double seconds, std::string_view name, int columns);

class Progress {
public:
    // Shows nothing unless `enabled`. `total` is the bytes of all inputs, 0
    // when unknown; `columns` the terminal's width.
    Progress(Logger& log, bool enabled, std::uint64_t total, int columns,
             std::chrono::milliseconds delay = std::chrono::seconds(1));
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The input now being read.
    void reading(std::string_view name);
    // Erases the display for good; the report may follow.
    void stop();

private:
    void run();

    Logger& log_;
    std::uint64_t total_;
    int columns_;
    std::chrono::milliseconds delay_;
    std::uint64_t startBytes_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::string name_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tallix::app
