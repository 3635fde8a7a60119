/*
 * Builds log lines in a coloured console form or a plain key=value form and writes them to a file
 * descriptor, keeping a status text on the terminal's last line. Errors and attribute lists both
 * end in the span overload of log, which drops lines below the threshold, formats the rest and
 * redraws the status after them. One mutex covers the descriptor, form, threshold, colour and
 * status, so lines from several threads don't mix with each other or with a status change.
 * setupLogging configures the shared logger from the terminal and the environment.
 */
#include "app/log.hpp"

#include <cstdlib>
#include <vector>

#include "app/terminal.hpp"
#include "report/names.hpp"
#include "text/quote.hpp"
#include "text/utf8.hpp"
#include "text/writer.hpp"
#include "ucd/single.hpp"

namespace tallix::app {
namespace {

// ESC [ code m, the text, ESC [ 0 m.
void colour(std::string& out, std::string_view code, std::string_view text) {
    // Code 0 resets all attributes, so painted text can't be nested: an inner piece would end the
    // outer colour too.
    out += "\x1b[";
    out += code;
    out += 'm';
    out += text;
    out += "\x1b[0m";
}

// A value that is not an int64 must hold a std::string, or std::get throws.
std::string valueText(const Attr& a) {
    if (const auto* n = std::get_if<std::int64_t>(&a.value)) return std::to_string(*n);
    return std::get<std::string>(a.value);
}

void appendMaybeQuoted(std::string& out, std::string_view text) {
    if (needsQuoting(text)) {
        out += text::quote(text, ucd::isPrintable);
    } else {
        out += text;
    }
}

}  // namespace

// A level between two named ones is written as the nearest name below plus the distance, so Info +
// 2, if still under Warn, gives "INFO+2"; one below Debug gets a negative distance, as in
// "DEBUG-1".
std::string levelText(Level level) {
    const int v = static_cast<int>(level);
    auto word = [](std::string name, int delta) {
        if (delta > 0) name += '+';
        if (delta != 0) name += std::to_string(delta);
        return name;
    };
    if (v < static_cast<int>(Level::Info)) return word("DEBUG", v - static_cast<int>(Level::Debug));
    if (v < static_cast<int>(Level::Warn)) return word("INFO", v - static_cast<int>(Level::Info));
    if (v < static_cast<int>(Level::Error)) return word("WARN", v - static_cast<int>(Level::Warn));
    return word("ERROR", v - static_cast<int>(Level::Error));
}

bool needsQuoting(std::string_view s) {
    // Quoted, an empty value shows as a value instead of leaving nothing after the '='.
    if (s.empty()) return true;
    while (!s.empty()) {
        const auto b = static_cast<unsigned char>(s.front());
        if (b < 0x80) {
            // A bare space, '=' or '"' would blur where a key or value ends in key=value output.
            if (b < 0x20 || b == ' ' || b == '=' || b == '"') return true;
            s.remove_prefix(1);
            continue;
        }
        const text::Utf8Step step = text::decodeUtf8(s);
        if (step.kind != text::Utf8Step::Valid) return true;
        // Every white-space character beyond ASCII is a separator or a
        // control, so the printable test catches those too.
        const CodePoint c = step.codePoint;
        // U+FFFD is quoted even when the input really contains it, validly encoded.
        if (c == 0xFFFD || !ucd::isPrintable(c)) return true;
        s.remove_prefix(static_cast<std::size_t>(step.length));
    }
    return false;
}

std::string formatConsoleLine(Level level, std::string_view message, std::span<const Attr> attrs, bool colourful) {
    std::string out;
    const auto paint = [&](std::string_view code, std::string_view text) {
        if (colourful) {
            colour(out, code, text);
        } else {
            out += text;
        }
    };
    switch (level) {
    case Level::Debug: paint("95", "DEBUG"); break;
    case Level::Info: paint("96", "INFO"); break;
    case Level::Warn: paint("93", "WARN"); break;
    case Level::Error: paint("31", "ERROR"); break;
    // Levels between the named ones are never coloured.
    default: out += levelText(level); break;
    }
    out += ' ';
    out += report::shownName(message);
    for (const Attr& a : attrs) {
        out += ' ';
        paint("95", a.key);
        out += '=';
        // Unlike the text form, numbers pass through text::quote here as well.
        paint("94", text::quote(valueText(a), ucd::isPrintable));
    }
    out += '\n';
    return out;
}

std::string formatTextLine(Level level, std::string_view message, std::span<const Attr> attrs) {
    std::string out = "level=";
    out += levelText(level);
    out += " msg=";
    appendMaybeQuoted(out, message);
    for (const Attr& a : attrs) {
        out += ' ';
        appendMaybeQuoted(out, a.key);
        out += '=';
        if (const auto* n = std::get_if<std::int64_t>(&a.value)) {
            out += std::to_string(*n);
        } else {
            appendMaybeQuoted(out, std::get<std::string>(a.value));
        }
    }
    out += '\n';
    return out;
}

Logger::Logger(int fd, LogForm form, Level threshold) : fd_(fd), form_(form), threshold_(threshold) {}

void Logger::configure(int fd, LogForm form, Level threshold, bool colour) {
    const std::lock_guard lock(mu_);
    fd_ = fd;
    form_ = form;
    threshold_ = threshold;
    colour_ = colour;
}

void Logger::log(Level level, std::string_view message, std::initializer_list<Attr> attrs) {
    log(level, message, std::span<const Attr>(attrs.begin(), attrs.size()));
}

void Logger::log(Level level, std::string_view message, std::span<const Attr> attrs) {
    const std::lock_guard lock(mu_);
    // Tested under the lock, since configure may change the threshold from another thread.
    if (!enabled(level)) return;
    std::string line = form_ == LogForm::Console ? formatConsoleLine(level, message, attrs, colour_)
                                                 : formatTextLine(level, message, attrs);
    // The status has no newline, so the cursor still stands behind it: "\r" goes back to the first
    // column, ESC [ K erases the row, the log line takes its place and the status is drawn again
    // below. A single write carries all of it.
    if (!status_.empty()) line = "\r\x1b[K" + line + status_;
    text::writeAllIgnoringErrors(fd_, line);  // the log never fails the run
}

void Logger::setStatus(std::string_view text) {
    const std::lock_guard lock(mu_);
    if (text == status_) return;
    // Must be read before status_ is replaced: it tells whether an old status is on screen to
    // erase. An empty new text thus just clears the row.
    const bool erase = !status_.empty();
    status_ = text;
    text::writeAllIgnoringErrors(fd_, (erase ? "\r\x1b[K" : "") + status_);
}

void Logger::error(const Error& e) {
    std::vector<Attr> attrs;
    attrs.reserve(e.details().size());
    for (const Error::Detail& d : e.details()) {
        if (const auto* n = std::get_if<std::int64_t>(&d.value)) {
            attrs.emplace_back(d.key, *n);
        } else {
            attrs.emplace_back(d.key, std::get<std::string>(d.value));
        }
    }
    log(Level::Error, e.text(), attrs);
}

// Always forces the console form even off a terminal, and only Auto looks at noColor and term.
// There an empty noColor counts as unset, while "0" still turns colour off.
LogLook logLook(bool terminal, ColorMode mode, const char* noColor, const char* term) {
    switch (mode) {
    case ColorMode::Always: return {LogForm::Console, true};
    case ColorMode::Never: return {terminal ? LogForm::Console : LogForm::Text, false};
    case ColorMode::Auto: break;
    }
    if (!terminal) return {LogForm::Text, false};
    const bool off = (noColor != nullptr && *noColor != '\0') || (term != nullptr && std::string_view(term) == "dumb");
    return {LogForm::Console, !off};
}

bool colorfulStderr(int fd) { return isTerminal(fd); }

// Constructed on the first call, which C++ makes safe when several threads arrive at once.
Logger& defaultLogger() {
    static Logger logger;
    return logger;
}

Logger& setupLogging(int fd) {
    Logger& logger = defaultLogger();
    const LogLook look = logLook(colorfulStderr(fd), ColorMode::Auto, std::getenv("NO_COLOR"), std::getenv("TERM"));
    logger.configure(fd, look.form, Level::Info, look.colour);
    return logger;
}

}  // namespace tallix::app
