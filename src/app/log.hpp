// The diagnostic log: warnings and errors on standard error, one line per
// record. A terminal gets short coloured lines; anything else gets
// key=value lines. Neither form carries a time stamp or a source location.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/options.hpp"
#include "base/error.hpp"

namespace tallix::app {

// Severity; records below the logger's threshold are dropped. Values between
// the named ones are allowed and print as e.g. "WARN+2".
enum class Level : int { Debug = -4, Info = 0, Warn = 4, Error = 8 };

// One named value of a record, a text or an integer; attributes keep the
// order they are given in.
struct Attr {
    Attr(std::string_view k, std::string_view v) : key(k), value(std::string(v)) {}
    Attr(std::string_view k, const char* v) : key(k), value(std::string(v)) {}
    Attr(std::string_view k, const std::string& v) : key(k), value(v) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) Attr(std::string_view k, I v) : key(k), value(static_cast<std::int64_t>(v)) {}

    std::string key;
    std::variant<std::string, std::int64_t> value;
};

enum class LogForm : std::uint8_t {
    Console,  // coloured, every value quoted
    Text,     // key=value, quoted only where needed
};

// The level's word: "DEBUG", "INFO", "WARN", "ERROR", or one of them with an
// offset ("INFO+2") for levels in between.
std::string levelText(Level level);

// One finished line of each form, line break included. The console form
// shows the message safely (no control or invisible character raw) in the
// terminal's own colour; without `colour` it carries no escape sequences.
std::string formatConsoleLine(Level level, std::string_view message, std::span<const Attr> attrs, bool colour = true);
std::string formatTextLine(Level level, std::string_view message, std::span<const Attr> attrs);

// Whether a text must be quoted in the key=value form: when it is empty or
// holds a space, '=', '"', a control below U+0020, bytes that are not valid
// UTF-8, U+FFFD, or a character beyond ASCII that is white space or not
// printable. A backslash alone does not call for quoting.
bool needsQuoting(std::string_view text);

class Logger {
public:
    explicit Logger(int fd = 2, LogForm form = LogForm::Text, Level threshold = Level::Info);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void configure(int fd, LogForm form, Level threshold = Level::Info, bool colour = true);
    bool enabled(Level level) const { return level >= threshold_; }

    // Writes one line with a single write; a failed write is ignored.
    void log(Level level, std::string_view message, std::initializer_list<Attr> attrs = {});
    void log(Level level, std::string_view message, std::span<const Attr> attrs);

    void debug(std::string_view message, std::initializer_list<Attr> attrs = {}) { log(Level::Debug, message, attrs); }
    void info(std::string_view message, std::initializer_list<Attr> attrs = {}) { log(Level::Info, message, attrs); }
    void warn(std::string_view message, std::initializer_list<Attr> attrs = {}) { log(Level::Warn, message, attrs); }
    void error(std::string_view message, std::initializer_list<Attr> attrs = {}) { log(Level::Error, message, attrs); }
    // A failure at error level: its message, and its details as attributes.
    void error(const Error& e);

    // A line kept at the bottom of a terminal, such as a progress display:
    // written without a line break, erased before each record and drawn
    // again after it. An empty text erases it for good.
    void setStatus(std::string_view text);

private:
    std::mutex mu_;
    int fd_;
    LogForm form_;
    Level threshold_;
    bool colour_ = true;
    std::string status_;  // the status line on screen, if any
};

// Whether `fd` (standard error unless told otherwise) is a terminal, which
// gets the coloured form.
bool colorfulStderr(int fd = 2);

// Configures the process-wide logger for `fd`, in the form its kind of
// output calls for, and answers it.
Logger& setupLogging(int fd = 2);

// How the log looks once the command line is known: the console form on a
// terminal or when colour is forced; colour unless it is turned off.
struct LogLook {
    LogForm form;
    bool colour;
};
// `mode` is what --color asked for; NO_COLOR (any non-empty value) and
// TERM=dumb turn colour off unless it is forced.
LogLook logLook(bool terminal, ColorMode mode, const char* noColor, const char* term);

// The process-wide logger.
Logger& defaultLogger();

}  // namespace tallix::app
