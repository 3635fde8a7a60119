#include "app/docs.hpp"

#include <algorithm>

#include "base/code_point.hpp"
#include "text/utf8.hpp"

namespace tallix::app {
namespace {

constexpr std::string_view kGeneratedNote = "Generated from the option table by tools/docgen; do not edit.";

bool takesValue(const OptionDef& d) { return !d.valueName.empty(); }

// `s` inside single quotes for a POSIX shell (bash, zsh).
std::string shellQuote(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

// `s` inside single quotes for fish, where a backslash escapes a quote and
// itself.
std::string fishQuote(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    out += '\'';
    return out;
}

// The values joined by `sep`.
std::string joined(std::span<const std::string_view> values, std::string_view sep) {
    std::string out;
    for (std::string_view v : values) {
        if (!out.empty()) out += sep;
        out += v;
    }
    return out;
}

// The option's names as a shell sees them: "-h", "--help".
std::string letterName(const OptionDef& d) { return std::string("-") + d.letter; }
std::string longName(const OptionDef& d) { return "--" + std::string(d.name); }

// "_tallix" for "tallix"; characters a shell function name cannot hold
// become '_'.
std::string functionName(std::string_view program) {
    std::string out = "_";
    for (char c : program) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        out += plain ? c : '_';
    }
    return out;
}

}  // namespace

std::string roffEscape(std::string_view text) {
    std::string out;
    bool lineStart = true;
    char prev = ' ';
    bool optionWord = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        lineStart = false;
        if (u >= 0x80) {
            const text::Utf8Step step = text::decodeUtf8(text.substr(i));
            const bool valid = step.kind == text::Utf8Step::Valid;
            out += "\\[u";
            appendHex(out, valid ? static_cast<std::uint32_t>(step.codePoint) : 0xFFFDu, 4);
            out += ']';
            i += valid ? static_cast<std::size_t>(step.length) : 1;
            prev = 'x';
            continue;
        }
        switch (c) {
        case '\\': out += "\\e"; break;
        case '-':
            // A word that starts with a hyphen is an option or a value:
            // every hyphen in it is a minus sign.
            if (prev == ' ' || prev == '(' || prev == '[' || prev == '/') optionWord = true;
            out += optionWord ? "\\-" : "-";
            break;
        case '\n':
            out += '\n';
            lineStart = true;
            break;
        default: out += c; break;
        }
        prev = c == '\n' ? ' ' : c;
        if (prev == ' ') optionWord = false;
        ++i;
    }
    return out;
}

std::string manOptions(std::span<const OptionDef> options, std::span<const GroupDef> groups) {
    std::string out;
    for (const GroupDef& g : groups) {
        bool any = false;
        for (const OptionDef& d : options) {
            if (d.group != g.group) continue;
            if (!any) {
                out += ".SS \"" + roffEscape(g.title) + "\"\n";
                any = true;
            }
            out += ".TP\n";
            std::string tag;
            if (d.letter != '\0') tag += "\\fB" + roffEscape(letterName(d)) + "\\fR";
            if (!d.name.empty()) {
                if (!tag.empty()) tag += ", ";
                tag += "\\fB" + roffEscape(longName(d)) + "\\fR";
            }
            if (takesValue(d)) {
                const std::string value = "\\fI" + roffEscape(d.valueName) + "\\fR";
                const std::string sep = d.name.empty() ? " " : "=";
                tag += d.valueOptional ? "[" + sep + value + "]" : sep + value;
            }
            out += tag + "\n";
            out += roffEscape(d.description) + "\n";
            // The values, unless the description already names them all.
            const bool named = std::ranges::all_of(
                d.values, [&](std::string_view v) { return d.description.find(v) != std::string_view::npos; });
            if (!d.values.empty() && !named) {
                out += "Values: ";
                bool first = true;
                for (std::string_view v : d.values) {
                    if (!first) out += ", ";
                    first = false;
                    out += "\\fB" + roffEscape(v) + "\\fR";
                }
                out += ".\n";
            }
        }
    }
    return out;
}

std::string bashCompletion(std::string_view program, std::span<const OptionDef> options) {
    const std::string fn = functionName(program);
    std::string out = "# bash completion for " + std::string(program) + "  -*- shell-script -*-\n# " +
                      std::string(kGeneratedNote) + "\n\n" + fn +
                      "()\n{\n"
                      "    local cur prev words cword split\n"
                      "    _init_completion -s || return\n\n"
                      "    case $prev in\n";
    for (const OptionDef& d : options) {
        if (!takesValue(d)) continue;
        std::string names;
        if (d.letter != '\0') names += shellQuote(letterName(d));
        if (!d.name.empty()) {
            if (!names.empty()) names += '|';
            names += longName(d);
        }
        out += "        " + names + ")\n";
        // An optional value is only ever written after '='.
        std::string indent = "            ";
        if (d.valueOptional) {
            out += indent + "if $split; then\n";
            indent += "    ";
        }
        if (!d.values.empty()) {
            const std::string words = shellQuote(joined(d.values, " "));
            if (d.valueList) {
                out += indent + "local prefix=\n";
                out += indent + "[[ $cur == *,* ]] && prefix=${cur%,*},\n";
                out += indent + "mapfile -t COMPREPLY < <(compgen -P \"$prefix\" -W " + words + " -- \"${cur##*,}\")\n";
            } else {
                out += indent + "mapfile -t COMPREPLY < <(compgen -W " + words + " -- \"$cur\")\n";
            }
        } else if (d.hint == ValueHint::File) {
            out += indent + "_filedir\n";
        }
        out += indent + "return\n";
        if (d.valueOptional) out += "            fi\n";
        out += "            ;;\n";
    }
    out +=
        "    esac\n\n"
        "    $split && return\n\n"
        "    if [[ $cur == -* ]]; then\n"
        "        mapfile -t COMPREPLY < <(compgen -W ";
    std::string words;
    for (const OptionDef& d : options) {
        if (d.letter != '\0') {
            if (!words.empty()) words += ' ';
            words += letterName(d);
        }
        if (!d.name.empty()) {
            if (!words.empty()) words += ' ';
            if (takesValue(d) && d.valueOptional) words += longName(d) + ' ';
            words += longName(d);
            if (takesValue(d)) words += '=';
        }
    }
    out += shellQuote(words);
    out +=
        " -- \"$cur\")\n"
        "        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace\n"
        "        return\n"
        "    fi\n\n"
        "    _filedir\n"
        "} &&\n"
        "    complete -F " +
        fn + " " + std::string(program) + "\n\n# ex: filetype=sh\n";
    return out;
}

namespace {

// An explanation inside the brackets of one _arguments item.
std::string zshExplanation(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The part of an _arguments item after the option: the message and the
// action for its value.
std::string zshValue(const OptionDef& d) {
    if (!takesValue(d)) return "";
    std::string action;
    if (!d.values.empty()) {
        action = d.valueList ? "_sequence compadd - " + joined(d.values, " ") : "(" + joined(d.values, " ") + ")";
    } else if (d.hint == ValueHint::File) {
        action = "_files";
    } else {
        action = " ";
    }
    std::string item(1, ':');
    item += zshExplanation(d.valueName);
    item += ':';
    item += action;
    return item;
}

}  // namespace

std::string zshCompletion(std::string_view program, std::span<const OptionDef> options) {
    std::string out = "#compdef " + std::string(program) + "\n# " + std::string(kGeneratedNote) +
                      "\n\n"
                      "local -a items\n"
                      "items=(\n";
    for (const OptionDef& d : options) {
        std::string explanation(1, '[');
        explanation += zshExplanation(d.description);
        explanation += ']';
        explanation += zshValue(d);
        // The forms that take a value: "-j+" (attached or next word),
        // "--jobs=" (after '=' or next word), "--check=-" (after '=' only).
        std::string letter, name;
        if (d.letter != '\0') letter = letterName(d) + (takesValue(d) ? "+" : "");
        if (!d.name.empty()) name = longName(d) + (takesValue(d) ? (d.valueOptional ? "=-" : "=") : "");
        out += "    ";
        if (!letter.empty() && !name.empty()) {
            std::string exclusions(1, '(');
            exclusions += letterName(d);
            exclusions += ' ';
            exclusions += longName(d);
            exclusions += ')';
            out += shellQuote(exclusions);
            out += '{';
            out += shellQuote(letter);
            out += ',';
            out += shellQuote(name);
            out += '}';
            out += shellQuote(explanation);
        } else {
            out += shellQuote((letter.empty() ? name : letter) + explanation);
        }
        out += '\n';
    }
    out +=
        "    '*:file:_files'\n"
        ")\n"
        "_arguments -s -S $items\n";
    return out;
}

std::string fishCompletion(std::string_view program, std::span<const OptionDef> options) {
    std::string out = "# fish completion for " + std::string(program) + "\n# " + std::string(kGeneratedNote) + "\n\n";
    const std::string head = "complete -c " + fishQuote(program);
    for (const OptionDef& d : options) {
        std::string line = head;
        if (d.letter != '\0') line += " -s " + fishQuote(std::string(1, d.letter));
        if (!d.name.empty()) line += " -l " + fishQuote(d.name);
        if (takesValue(d)) {
            if (!d.values.empty()) {
                line += d.valueOptional ? " -f" : " -x";
                if (d.valueList) {
                    line +=
                        " -a " + fishQuote("(__fish_complete_list , \"string split , " + joined(d.values, ",") + "\")");
                } else {
                    line += " -a " + fishQuote(joined(d.values, " "));
                }
            } else if (d.hint == ValueHint::File) {
                line += d.valueOptional ? " -F" : " -r -F";
            } else {
                line += d.valueOptional ? " -f" : " -x";
            }
        }
        line += " -d " + fishQuote(d.description);
        out += line + '\n';
    }
    return out;
}

}  // namespace tallix::app
