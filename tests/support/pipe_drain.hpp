// Everything written to the read end of a pipe once its write end is
// closed; the read end is closed too.
#pragma once

#include <unistd.h>

#include <string>

namespace tallix::testsupport {

inline std::string drain(int fd) {
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return got;
}

}  // namespace tallix::testsupport
