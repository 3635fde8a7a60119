// Renderings of the option table for the world outside the program: the
// OPTIONS section of the man page and the bash, zsh and fish completion
// scripts. The build writes them with tools/docgen, so every option the
// parser knows is documented and completed without a second list to keep.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/options.hpp"

namespace tallix::app {

// `text` as roff running text: backslashes, leading dots and quotes made
// harmless, a hyphen that starts a word written as a minus sign (so options
// can be copied from the page), characters above U+007F as \[uXXXX].
std::string roffEscape(std::string_view text);

// The body of the OPTIONS section: one subsection per group, one tagged
// paragraph per option (POSIX spelling).
std::string manOptions(std::span<const OptionDef> options = kOptionTable,
                       std::span<const GroupDef> groups = kGroupTable);

// Completion scripts for `program`. Options with a fixed set of values
// complete those values (after the last comma for a list), other options
// with a value complete file names unless their hint says otherwise, and
// arguments that are not options complete file names.
std::string bashCompletion(std::string_view program, std::span<const OptionDef> options = kOptionTable);
std::string zshCompletion(std::string_view program, std::span<const OptionDef> options = kOptionTable);
std::string fishCompletion(std::string_view program, std::span<const OptionDef> options = kOptionTable);

}  // namespace tallix::app
