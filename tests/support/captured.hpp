// What a text::Writer writes, captured in a memory file: for the tests of
// writers that stream their output.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "text/writer.hpp"

namespace tallix::testing {

// Everything written to a memory file by `write`.
template <class Write>
std::string captured(Write&& write) {
    const int fd = ::memfd_create("segments", 0);
    EXPECT_GE(fd, 0);
    {
        text::Writer out(fd, "memory", 1 << 12);
        write(out);
        EXPECT_TRUE(out.flush().has_value());
    }
    std::string bytes;
    char buf[1 << 12];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

}  // namespace tallix::testing
