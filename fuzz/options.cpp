// The command-line parser on random argument lists, in both option styles,
// with random program names and help widths. It must never crash, and every
// outcome must be a run (its file names taken from the arguments, in order),
// the help text, or one of the parser's messages about an option that was
// actually given.
//
// Input layout: one byte choosing the style and the help width, then the
// program name and the arguments, separated by NUL bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"

namespace {

using namespace tallix::app;

[[noreturn]] void finding(const char* what, const ParseResult& r, const std::vector<std::string>& args) {
    std::fprintf(stderr, "options: %s\noutcome %d, text: %s\narguments:", what, static_cast<int>(r.outcome),
                 r.text.c_str());
    for (const std::string& a : args) std::fprintf(stderr, " [%s]", a.c_str());
    std::fprintf(stderr, "\n");
    std::abort();
}

bool withinArgs(std::string_view text, const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a.find(text) != std::string::npos) return true;
    }
    return false;
}

// Whether `message` is one of the parser's messages, naming an option in
// `style` that the arguments hold.
bool knownMessage(std::string_view message, Style style, const std::vector<std::string>& args) {
    const auto between = [&](std::string_view head, std::string_view tail, std::string_view& inside) {
        if (!message.starts_with(head) || !message.ends_with(tail) || message.size() < head.size() + tail.size())
            return false;
        inside = message.substr(head.size(), message.size() - head.size() - tail.size());
        return true;
    };
    std::string_view inside;
    if (between("unknown flag `", "'", inside)) return withinArgs(inside, args);

    std::vector<std::string> flags, valued, all;
    for (const OptionDef& def : kOptionTable) {
        (def.valueName.empty() ? flags : valued).push_back(renderOption(def, style));
        all.push_back(renderOption(def, style));
    }
    const auto among = [](std::string_view text, const std::vector<std::string>& list) {
        for (const std::string& s : list) {
            if (text == s) return true;
        }
        return false;
    };
    if (between("bool flag `", "' cannot have an argument", inside)) return among(inside, flags);
    for (const std::string& v : valued) {
        const std::string head = "expected argument for flag `" + v + "'";
        if (message == head || message == head + ", but got double dash `--'") return true;
        if (between(head + ", but got option `", "'", inside)) return among(inside, args);
        // Each option's own complaint about its value follows this head.
        if (message.starts_with("invalid argument for flag `" + v + "'")) return true;
        if (between("file operand `", "' cannot be combined with flag `" + v + "'", inside)) return among(inside, args);
    }
    if (between("flag `", "'", inside)) {
        const auto mid = inside.find("' cannot be combined with flag `");
        if (mid == std::string_view::npos) return false;
        return among(inside.substr(0, mid), all) &&
               among(inside.substr(mid + std::string_view("' cannot be combined with flag `").size()), all);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Style style = (data[0] & 1) != 0 ? Style::Slash : Style::Posix;
    // Widths around the wrapping limits, narrow ones included, and "none".
    const int width = static_cast<int>(data[0] >> 1) - 8;

    std::vector<std::string> parts(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    const std::string program = programName(parts.front());
    const std::vector<std::string> args(parts.begin() + 1, parts.end());

    const ParseResult r = parseCommandLine(args, ParseConfig{style, program, width});
    switch (r.outcome) {
    case ParseResult::Outcome::Help:
        if (!r.text.starts_with("Usage:\n  " + program + " ")) finding("help text without its usage line", r, args);
        if (r.text.back() != '\n') finding("help text without its final line break", r, args);
        break;
    case ParseResult::Outcome::Error:
        if (!knownMessage(r.text, style, args)) finding("unknown message", r, args);
        break;
    case ParseResult::Outcome::Proceed: {
        // The file names are some of the arguments, in their order.
        std::size_t next = 0;
        for (const std::string& f : r.files) {
            while (next < args.size() && args[next] != f) ++next;
            if (next == args.size()) finding("a file name that is no argument", r, args);
            ++next;
        }
        if (!r.options.encoding.empty() && !withinArgs("encoding", args))
            finding("an encoding out of nowhere", r, args);
        break;
    }
    }
    return 0;
}
