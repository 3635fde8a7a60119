#include "app/log.hpp"

#include "app/terminal.hpp"
#include "text/quote.hpp"
#include "text/utf8.hpp"
#include "text/writer.hpp"
#include "ucd/single.hpp"

namespace tallix::app {
namespace {

// ESC [ code m, the text, ESC [ 0 m.
void colour(std::string& out, std::string_view code, std::string_view text) {
    out += "\x1b[";
    out += code;
    out += 'm';
    out += text;
    out += "\x1b[0m";
}

std::string valueText(const Attr& a) {
    if (const auto* n = std::get_if<std::int64_t>(&a.value)) return std::to_string(*n);
    return std::get<std::string>(a.value);
}

void appendMaybeQuoted(std::string& out, std::string_view text) {
    if (needsQuoting(text))
        out += text::quote(text, ucd::isPrintable);
    else
        out += text;
}

}  // namespace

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
    if (s.empty()) return true;
    while (!s.empty()) {
        const auto b = static_cast<unsigned char>(s.front());
        if (b < 0x80) {
            if (b < 0x20 || b == ' ' || b == '=' || b == '"') return true;
            s.remove_prefix(1);
            continue;
        }
        const text::UTF8Step step = text::decodeUTF8(s);
        if (step.kind != text::UTF8Step::kValid) return true;
        // Every white-space character beyond ASCII is a separator or a
        // control, so the printable test catches those too.
        const CodePoint c = step.codePoint;
        if (c == 0xFFFD || !ucd::isPrintable(c)) return true;
        s.remove_prefix(static_cast<std::size_t>(step.length));
    }
    return false;
}

std::string formatConsoleLine(Level level, std::string_view message, std::span<const Attr> attrs) {
    std::string out;
    switch (level) {
    case Level::Debug: colour(out, "95", "DEBUG"); break;
    case Level::Info: colour(out, "96", "INFO"); break;
    case Level::Warn: colour(out, "93", "WARN"); break;
    case Level::Error: colour(out, "31", "ERROR"); break;
    default: out += levelText(level); break;
    }
    out += ' ';
    colour(out, "97", message);
    for (const Attr& a : attrs) {
        out += ' ';
        colour(out, "95", a.key);
        out += '=';
        colour(out, "94", text::quote(valueText(a), ucd::isPrintable));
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
        if (const auto* n = std::get_if<std::int64_t>(&a.value))
            out += std::to_string(*n);
        else
            appendMaybeQuoted(out, std::get<std::string>(a.value));
    }
    out += '\n';
    return out;
}

Logger::Logger(int fd, LogForm form, Level threshold) : fd_(fd), form_(form), threshold_(threshold) {}

void Logger::configure(int fd, LogForm form, Level threshold) {
    const std::lock_guard lock(mu_);
    fd_ = fd;
    form_ = form;
    threshold_ = threshold;
}

void Logger::log(Level level, std::string_view message, std::initializer_list<Attr> attrs) {
    const std::lock_guard lock(mu_);
    if (!enabled(level)) return;
    const std::span<const Attr> list(attrs.begin(), attrs.size());
    const std::string line =
        form_ == LogForm::Console ? formatConsoleLine(level, message, list) : formatTextLine(level, message, list);
    text::writeAllIgnoringErrors(fd_, line);  // the log never fails the run
}

bool colorfulStderr(int fd) { return isTerminal(fd); }

Logger& defaultLogger() {
    static Logger logger;
    return logger;
}

Logger& setupLogging(int fd) {
    Logger& logger = defaultLogger();
    logger.configure(fd, colorfulStderr(fd) ? LogForm::Console : LogForm::Text, Level::Info);
    return logger;
}

}  // namespace tallix::app
