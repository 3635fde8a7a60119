/*
 * Builds the status line and redraws it from a background thread until the display is stopped. The
 * constructor starts that thread only when enabled; it waits out the delay, then keeps formatting
 * the bytes read since construction and handing the line to the logger. The thread and its callers
 * share the input's name and the stop flag, both under one mutex.
 */
#include "app/progress.hpp"

#include <cstdio>

#include "report/names.hpp"
#include "scan/read_meter.hpp"
#include "text/utf8.hpp"

namespace tallix::app {

namespace {

// Units stop at TiB, so larger sizes just grow in number: 2048 TiB stays "2048.0 TiB". 1536 gives
// "1.5 KiB"; plain bytes get no decimal.
std::string size(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return buf;
}

// `s` cut to at most `width` characters (code points, which is what the
// escaped name is made of, near enough for a status line).
std::string cut(const std::string& s, std::size_t width) {
    std::size_t chars = 0, i = 0;
    while (i < s.size() && chars < width) {
        const text::Utf8Step step = text::decodeUtf8(std::string_view(s).substr(i));
        // A valid sequence is taken whole, so the cut never splits one; a bad byte counts as one
        // character, which keeps the loop moving.
        i += step.kind == text::Utf8Step::Valid ? static_cast<std::size_t>(step.length) : 1;
        ++chars;
    }
    return s.substr(0, i);
}

}  // namespace

std::string progressLine(std::uint64_t done, std::uint64_t total, double seconds, std::string_view name, int columns) {
    std::string line = "tallix: " + size(static_cast<double>(done));
    if (total > 0) {
        line += " of " + size(static_cast<double>(total));
        // Rounds down, so 999 of 1000 shows 99%; a count past the total stays at 100.
        const std::uint64_t percent = done >= total ? 100 : done * 100 / total;
        line += " (" + std::to_string(percent) + "%)";
    }
    if (seconds > 0) line += ", " + size(static_cast<double>(done) / seconds) + "/s";
    if (!name.empty()) line += ", " + report::shownName(name);
    const int width = columns > 1 ? columns - 1 : 79;
    return cut(line, static_cast<std::size_t>(width));
}

Progress::Progress(Logger& log, bool enabled, std::uint64_t total, int columns, std::chrono::milliseconds delay)
    : log_(log),
      total_(total),
      columns_(columns),
      delay_(delay),
      startBytes_(scan::bytesRead()),
      start_(std::chrono::steady_clock::now()) {
    if (enabled) thread_ = std::thread([this] { run(); });
}

Progress::~Progress() { stop(); }

void Progress::reading(std::string_view name) {
    const std::lock_guard lock(mu_);
    name_ = name;
}

void Progress::stop() {
    {
        // The lock must be released before the join, since run() needs it to wake and return. A
        // second call, such as the destructor's, returns here.
        const std::lock_guard lock(mu_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Erased only after the join, so the thread cannot draw over it.
    log_.setStatus("");
}

void Progress::run() {
    std::unique_lock lock(mu_);
    // True means stopped within the delay: a short run draws nothing.
    if (wake_.wait_for(lock, delay_, [this] { return stopping_; })) return;
    do {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const std::string line = progressLine(scan::bytesRead() - startBytes_, total_, seconds, name_, columns_);
        // The name was read under the lock; drawing happens outside it so that reading() need not
        // wait for the terminal. A stop in between is seen when the loop condition tests the flag
        // before waiting.
        lock.unlock();
        log_.setStatus(line);
        lock.lock();
    } while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; }));
}

}  // namespace tallix::app
