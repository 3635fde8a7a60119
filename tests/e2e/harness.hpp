// Runs the built tallix binary as a child process with given arguments and
// standard input, its standard output and error on pipes or on
// pseudo-terminals of a chosen width, and captures both streams byte for byte
// together with the exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#ifndef TALLIX_BINARY
#error "TALLIX_BINARY must name the built tallix executable"
#endif

namespace tallix::e2e {

// The program the tests run: the one built beside them, or the one
// TALLIX_TEST_BINARY names (CI runs the threaded tests against a
// ThreadSanitizer build of the program this way).
inline std::string testBinary() {
    const char* named = std::getenv("TALLIX_TEST_BINARY");
    return named != nullptr && *named != '\0' ? std::string(named) : std::string(TALLIX_BINARY);
}

// A descriptor of the child opened on a file before the program starts, e.g.
// {1, "/dev/full", O_WRONLY} or {0, "input.txt", O_RDONLY}. It replaces the
// pipe or terminal the harness would have put there.
struct Redirect {
    int fd;
    std::string path;
    int flags = O_RDONLY;
};

struct Invocation {
    std::vector<std::string> args{};    // after argument zero
    std::string argv0{};                // argument zero; the binary's path when empty
    std::string stdinBytes{};           // written to standard input, which is then closed
    bool stdoutTty = false;             // standard output on a pseudo-terminal
    bool stderrTty = false;             // standard error on a pseudo-terminal
    unsigned short columns = 80;        // window width of those terminals
    std::vector<Redirect> redirects{};  // applied last, in order
    std::vector<int> closedFds{};       // closed in the child before it starts
    std::string workDir{};              // the child's working directory when set
    // Environment variables set for the child, after NO_COLOR is removed and
    // TERM set to "xterm" so that the test's own environment does not count.
    std::vector<std::pair<std::string, std::string>> env{};
    std::string binary = testBinary();
    int timeoutSeconds = 120;  // the child is killed after this long
};

struct RunResult {
    std::string out{};
    std::string err{};
    int status = -1;  // exit status, or -1 when the child did not exit
    int signal = 0;   // the signal that ended the child, if one did
    bool timedOut = false;
};

namespace detail {

// One end the parent reads: a pipe or a pseudo-terminal's master side.
struct Reader {
    int fd = -1;
    std::string* sink = nullptr;
    bool open() const { return fd >= 0; }
};

// Reads what is there now; false once the source is done (end of file, or
// EIO from a terminal whose other side is closed).
inline bool pump(Reader& r) {
    char buf[4096];
    while (true) {
        const ssize_t n = ::read(r.fd, buf, sizeof buf);
        if (n > 0) {
            r.sink->append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        ::close(r.fd);
        r.fd = -1;
        return false;
    }
}

inline void setFlags(int fd, int fdFlags, int statusFlags) {
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | fdFlags);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | statusFlags);
}

// A pseudo-terminal in raw mode, so that the bytes the program writes arrive
// unchanged (no "\r\n" for "\n"). Answers {master, slave}.
inline bool openTerminal(unsigned short columns, int& master, int& slave) {
    winsize ws{};
    ws.ws_col = columns;
    ws.ws_row = 24;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return false;
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    setFlags(master, FD_CLOEXEC, O_NONBLOCK);
    setFlags(slave, FD_CLOEXEC, 0);
    return true;
}

[[noreturn]] inline void startChild(const Invocation& call, int in, int out, int err) {
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    for (int fd : call.closedFds) ::close(fd);
    for (const Redirect& r : call.redirects) {
        const int fd = ::open(r.path.c_str(), r.flags, 0644);
        if (fd < 0 || ::dup2(fd, r.fd) < 0) ::_exit(126);
        if (fd != r.fd) ::close(fd);
    }
    if (!call.workDir.empty() && ::chdir(call.workDir.c_str()) != 0) ::_exit(126);
    ::unsetenv("NO_COLOR");
    ::setenv("TERM", "xterm", 1);
    for (const auto& [name, value] : call.env) ::setenv(name.c_str(), value.c_str(), 1);
    ::signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv;
    std::string zero = call.argv0.empty() ? call.binary : call.argv0;
    argv.push_back(zero.data());
    std::vector<std::string> args = call.args;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(call.binary.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace detail

inline RunResult runTallix(const Invocation& call) {
    RunResult result;
    // A child that stops reading its input must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);

    int inPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0) return result;

    // Each output goes to a pipe, or to a terminal whose slave side the parent
    // keeps open until the child is gone, so no output is lost at its exit.
    int outRead = -1, outChild = -1, errRead = -1, errChild = -1;
    std::vector<int> keptSlaves;
    auto openOutput = [&](bool tty, int& readEnd, int& childEnd) {
        if (tty) {
            if (!detail::openTerminal(call.columns, readEnd, childEnd)) return false;
            keptSlaves.push_back(childEnd);
            return true;
        }
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) return false;
        readEnd = p[0];
        childEnd = p[1];
        detail::setFlags(readEnd, 0, O_NONBLOCK);
        return true;
    };
    if (!openOutput(call.stdoutTty, outRead, outChild) || !openOutput(call.stderrTty, errRead, errChild)) return result;

    const pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) detail::startChild(call, inPipe[0], outChild, errChild);

    ::close(inPipe[0]);
    if (!call.stdoutTty) ::close(outChild);
    if (!call.stderrTty) ::close(errChild);

    int inWrite = inPipe[1];
    detail::setFlags(inWrite, 0, O_NONBLOCK);
    std::size_t written = 0;
    if (call.stdinBytes.empty()) {
        ::close(inWrite);
        inWrite = -1;
    }

    detail::Reader readers[2] = {{outRead, &result.out}, {errRead, &result.err}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(call.timeoutSeconds);
    int waitStatus = 0;
    bool exited = false;
    while (!exited) {
        pollfd fds[3];
        nfds_t n = 0;
        for (const detail::Reader& r : readers)
            if (r.open()) fds[n++] = {r.fd, POLLIN, 0};
        if (inWrite >= 0) fds[n++] = {inWrite, POLLOUT, 0};
        // Terminals never report an end while the parent holds their slave
        // side, so the child's exit is checked every few milliseconds.
        ::poll(fds, n, 10);

        for (detail::Reader& r : readers)
            if (r.open()) detail::pump(r);
        while (inWrite >= 0 && written < call.stdinBytes.size()) {
            const ssize_t w = ::write(inWrite, call.stdinBytes.data() + written, call.stdinBytes.size() - written);
            if (w > 0) {
                written += static_cast<std::size_t>(w);
            } else if (w < 0 && errno == EINTR) {
                continue;
            } else {
                if (w < 0 && errno == EAGAIN) break;
                written = call.stdinBytes.size();  // the child closed its input
            }
        }
        if (inWrite >= 0 && written == call.stdinBytes.size()) {
            ::close(inWrite);
            inWrite = -1;
        }

        const pid_t done = ::waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid) {
            exited = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &waitStatus, 0);
            result.timedOut = true;
            exited = true;
        }
    }

    // Whatever the child wrote is in the pipes and terminals now: pipes are
    // read to their end, terminals until they are empty; then the terminals'
    // slave sides are let go.
    if (inWrite >= 0) ::close(inWrite);
    for (detail::Reader& r : readers)
        if (r.open()) detail::pump(r);
    for (int slave : keptSlaves) ::close(slave);
    for (detail::Reader& r : readers) {
        if (!r.open()) continue;
        ::close(r.fd);
        r.fd = -1;
    }

    if (WIFEXITED(waitStatus)) result.status = WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) result.signal = WTERMSIG(waitStatus);
    return result;
}

}  // namespace tallix::e2e
