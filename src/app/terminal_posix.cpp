/*
 * Answers terminal questions through isatty and the window-size ioctl.
 */
#ifndef _WIN32

#include "app/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace tallix::app {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

int stdoutColumns(int fd) {
    winsize ws{};
    // The call can succeed yet report zero columns.
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col < 1) return 80;
    return ws.ws_col;
}

}  // namespace tallix::app

#endif
