// Questions about the consoles behind the standard descriptors.
#pragma once

namespace tallix::app {

// Whether `fd` is an interactive terminal.
bool isTerminal(int fd);

// The width in columns of the terminal on `fd`; 80 when `fd` is no terminal
// or reports no positive width. The help text is wrapped to it.
int stdoutColumns(int fd);

}  // namespace tallix::app
