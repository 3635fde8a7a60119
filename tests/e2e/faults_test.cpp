// The program when things go wrong around it: standard streams that are
// full, closed or abandoned by their reader, inputs that are missing, odd or
// broken, and file names that need escaping. Every case is compared exactly:
// standard output, standard error and the exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/expected.hpp"
#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "e2e/run.hpp"
#include "scan/reference.hpp"

namespace tallix::e2e {
namespace {

namespace fs = std::filesystem;

// ---- Starting the program on descriptors of the test's own choosing.

struct Ended {
    int status = -1;  // exit status, -1 when a signal ended it
    int signal = 0;
};

// Starts the program with `in`, `out` and `err` as its standard streams and
// SIGPIPE at its default, as a shell leaves it. With a file size limit, files
// the program writes are capped there, and a write past the cap fails with
// EFBIG (SIGXFSZ is ignored) instead of ending the program.
pid_t spawn(const std::vector<std::string>& args, int in, int out, int err, rlim_t fileSizeLimit = 0) {
    std::vector<std::string> all{TALLIX_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::signal(SIGPIPE, SIG_DFL);
    if (fileSizeLimit > 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

Ended waitFor(pid_t pid) {
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {}
    Ended e;
    if (WIFEXITED(ws)) e.status = WEXITSTATUS(ws);
    if (WIFSIGNALED(ws)) e.signal = WTERMSIG(ws);
    return e;
}

int openFile(const std::string& path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC, 0644); }

// ---- Standard output and the other standard streams.

TEST(StandardStreams, FullOrClosed) {
    const std::string full = errorLine("write /dev/stdout: No space left on device");
    const std::string closed = errorLine("write /dev/stdout: Bad file descriptor");
    const Redirect devFull{1, "/dev/full", O_WRONLY};
    struct Case {
        const char* what;
        Invocation call;
        Expected want;
    };
    const Case cases[] = {
        {"JSON to /dev/full", {.args = {"--json"}, .stdinBytes = "AB", .redirects = {devFull}}, {"", full, 1}},
        {"text to /dev/full", {.stdinBytes = "AAb", .redirects = {devFull}}, {"", full, 1}},
        {"details to /dev/full", {.args = {"--details"}, .stdinBytes = "A", .redirects = {devFull}}, {"", full, 1}},
        {"version to /dev/full", {.args = {"--version"}, .redirects = {devFull}}, {"", full, 1}},
        // Help that cannot be written is a failure, as for --version.
        {"help to /dev/full",
         {.args = {"--help"}, .redirects = {devFull}},
         {"", errorLine("write /dev/stdout: No space left on device"), 1}},
        // Nothing to write: nothing fails.
        {"no characters to /dev/full", {.redirects = {devFull}}, {"", "", 0}},
        {"segments to /dev/full",
         {.args = {"--segments=lines"}, .stdinBytes = "AB", .redirects = {devFull}},
         {"", full, 1}},
        {"segments to closed stdout",
         {.args = {"--segments=words"}, .stdinBytes = "AB", .closedFds = {1}},
         {"", closed, 1}},
        {"filter to /dev/full",
         {.args = {"--normalize=nfc"}, .stdinBytes = "AB", .redirects = {devFull}},
         {"", full, 1}},
        {"filter to closed stdout",
         {.args = {"--strip=bidi"}, .stdinBytes = "AB", .closedFds = {1}},
         {"", closed + "level=INFO msg=stripped class=bidi count=0\n", 1}},
        {"JSON to closed stdout", {.args = {"--json"}, .stdinBytes = "AB", .closedFds = {1}}, {"", closed, 1}},
        {"text to closed stdout", {.stdinBytes = "AAb", .closedFds = {1}}, {"", closed, 1}},
        {"version to closed stdout", {.args = {"--version"}, .closedFds = {1}}, {"", closed, 1}},
        {"no characters to closed stdout", {.closedFds = {1}}, {"", "", 0}},
        {"closed stdin",
         {.args = {"--json"}, .closedFds = {0}},
         {"", errorLine("-: read at byte 0: read /dev/stdin: Bad file descriptor"), 1}},
        // An error line that cannot be written changes nothing.
        {"closed stderr, input error", {.args = {"--json"}, .stdinBytes = "A\xFF", .closedFds = {2}}, {"", "", 1}},
    };
    for (const Case& c : cases) expectRun(c.call, c.want, c.what);
}

TEST(StandardStreams, WarningsThatCannotBeWrittenChangeNothing) {
    // U+0378 is unassigned: a warning, then the report.
    Invocation call{.args = {"--json"}, .stdinBytes = "A\xCD\xB8"};
    const RunResult logged = runTallix(call);
    ASSERT_EQ(logged.err, "level=WARN msg=\"input contains unassigned code points\" count=1\n");
    call.closedFds = {2};
    expectRun(call, {logged.out, "", 0}, "closed stderr");
}

TEST(StandardStreams, ClosedStdoutWhileAFileIsRead) {
    // The input file takes descriptor 1 while it is read; the report must not
    // end up in it, and writing afterwards fails.
    Files f;
    f.write("in.txt", "AB");
    Invocation call{.args = {"--json", "in.txt"}, .closedFds = {1}, .workDir = f.dir()};
    expectRun(call, {"", errorLine("write /dev/stdout: Bad file descriptor"), 1}, "file read on descriptor 1");
    EXPECT_EQ(f.read("in.txt"), "AB");
}

TEST(StandardStreams, ReaderClosesThePipeEarly) {
    // Like `tallix --details big.txt | head -c 10`: the reader has had what
    // it wanted, so the program stops writing, says nothing and succeeds;
    // a check that found something still says so with its status.
    std::string zwsp;
    for (int i = 0; i < 100000; ++i) zwsp += "\xE2\x80\x8B\n";
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string head;
        int status;
    } cases[] = {
        {{"--details"}, std::string(20000, 'A'), "Encoding: ", 0},  // a report of megabytes
        {{"--check"}, zwsp, "-:1:1: inv", 2},
        {{"--check", "-k"}, zwsp, "-:1:1: inv", 2},
        {{"--segments=graphemes"}, zwsp, "{\"file\":\"-", 0},
        {{"--normalize=nfd"}, std::string(200000, 'A'), "AAAAAAAAAA", 0},
    };
    for (const auto& c : cases) {
        Files f;
        f.write("big.txt", c.input);
        const int in = openFile(f.path("big.txt"), O_RDONLY);
        const int err = openFile(f.path("err.txt"), O_WRONLY | O_CREAT | O_TRUNC);
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        const pid_t pid = spawn(c.args, in, pipe[1], err);
        ::close(pipe[1]);
        std::string head;
        char buf[10];
        while (head.size() < sizeof buf) {
            const ssize_t n = ::read(pipe[0], buf, sizeof buf - head.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        ::close(pipe[0]);
        const Ended ended = waitFor(pid);
        ::close(in);
        ::close(err);
        EXPECT_EQ(head, c.head) << c.args.front();
        EXPECT_EQ(ended.signal, 0) << c.args.front();
        EXPECT_EQ(ended.status, c.status) << c.args.front();
        EXPECT_EQ(f.read("err.txt"), "") << c.args.front();
    }
}

TEST(StandardStreams, ReaderGoneBeforeTheFirstWrite) {
    // A small report into a pipe nobody reads any more: the same quiet
    // success, for every kind of output; input errors still count.
    Files f;
    f.write("ab.txt", "AB");
    const std::string ab = f.path("ab.txt");
    const std::vector<std::vector<std::string>> runs = {
        {ab},       {"--json", ab}, {"--per-file", ab},     {"--details", ab},
        {"--help"}, {"--version"},  {"--normalize=nfc", ab}};
    for (const auto& args : runs) {
        const int in = openFile("/dev/null", O_RDONLY);
        const int err = openFile(f.path("err.txt"), O_WRONLY | O_CREAT | O_TRUNC);
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        ::close(pipe[0]);
        const pid_t pid = spawn(args, in, pipe[1], err);
        ::close(pipe[1]);
        const Ended ended = waitFor(pid);
        ::close(in);
        ::close(err);
        EXPECT_EQ(ended.signal, 0) << args.front();
        EXPECT_EQ(ended.status, 0) << args.front();
        EXPECT_EQ(f.read("err.txt"), "") << args.front();
    }
}

TEST(StandardStreams, FailedWriteKeepsWhatCameBefore) {
    // Standard output is a file that may grow to 1000 bytes only: the first
    // 1000 bytes of the report stay, the rest fails.
    Files f;
    std::string input;
    for (int i = 0; i < 300; ++i) input += "\xC3\xA9";
    f.write("in.txt", input);
    constexpr rlim_t kLimit = 1000;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--details"}, std::vector<std::string>{"--details", "--json"},
          std::vector<std::string>{}}) {
        Invocation whole{.args = args, .workDir = f.dir()};
        whole.args.push_back("in.txt");
        const RunResult full = runTallix(whole);
        ASSERT_EQ(full.status, 0);
        ASSERT_GT(full.out.size(), kLimit);

        const int in = openFile(f.path("in.txt"), O_RDONLY);
        const int out = openFile(f.path("out.txt"), O_WRONLY | O_CREAT | O_TRUNC);
        const int err = openFile(f.path("err.txt"), O_WRONLY | O_CREAT | O_TRUNC);
        const Ended ended = waitFor(spawn(args, in, out, err, kLimit));
        ::close(in);
        ::close(out);
        ::close(err);
        const std::string what = args.empty() ? "aggregate" : args.back();
        EXPECT_EQ(ended.signal, 0) << what;
        EXPECT_EQ(ended.status, 1) << what;
        EXPECT_EQ(f.read("out.txt"), full.out.substr(0, kLimit)) << what;
        EXPECT_EQ(f.read("err.txt"), errorLine("write /dev/stdout: File too large")) << what;
    }
}

// ---- Inputs.

TEST(Inputs, OddFilesAndStreams) {
    Files f;
    f.write("good.txt", "AB");
    f.write("empty.txt", "");
    f.write("one.txt", "A");
    f.write("one-bad.txt", "\x80");
    f.write("bad.txt", "A\xFF");
    f.write("u16.txt", kUtf16A);
    fs::create_directory(f.path("dir"));
    const std::string badEncoding = errorLine(
        "unknown encoding \\\"latin99\\\" (want UTF-8, UTF-16LE, UTF-16BE, UTF-32LE, or UTF-32BE; "
        "iconv's names are accepted too: see --list-encodings)");
    struct Case {
        std::vector<std::string> args;
        Expected want;
        std::string stdinBytes = "";
    };
    // A failing run leaves standard output empty in both report forms: each
    // case that fails is run as given and again with --json in front.
    const Case cases[] = {
        {{"--json", "good.txt", "missing.txt"}, {"", kMissingTxt, 1}},
        {{"good.txt", "missing.txt"}, {"", kMissingTxt, 1}},
        {{"good.txt", "missing.txt", "one.txt"}, {"", kMissingTxt, 1}},
        {{"good.txt", "bad.txt", "missing.txt"},
         {"", errorLine("bad.txt: invalid UTF-8 at byte 1", "line=1 column=2 bytes=ff"), 1}},
        {{"--json", "good.txt", "dir"}, {"", errorLine("dir: read at byte 0: read dir: Is a directory"), 1}},
        {{"dir"}, {"", errorLine("dir: read at byte 0: read dir: Is a directory"), 1}},
        {{"--json", "empty.txt", "one.txt", "/dev/null"}, {kDetailA, "", 0}},
        {{"one-bad.txt"}, {"", errorLine("one-bad.txt: invalid UTF-8 at byte 0", "line=1 column=1 bytes=80"), 1}},
        {{"--json", "one.txt", "one-bad.txt"},
         {"", errorLine("one-bad.txt: invalid UTF-8 at byte 0", "line=1 column=1 bytes=80"), 1}},
        {{}, {"", errorLine("-: invalid UTF-8 at byte 0", "line=1 column=1 bytes=fe"), 1}, "\xFE"},
        // The bad encoding is refused before any input is opened.
        {{"--encoding=utf-9", "missing.txt"},
         {"",
          errorLine("unknown encoding \\\"utf-9\\\" (want UTF-8, UTF-16LE, UTF-16BE, UTF-32LE, or UTF-32BE; iconv's "
                    "names are accepted too: see --list-encodings)"),
          1}},
        {{"--encoding", "utf16", "missing.txt"},
         {"", errorLine("encoding \\\"utf16\\\" is ambiguous; use UTF-16LE, UTF-16BE, UTF-32LE, or UTF-32BE"), 1}},
        {{"--encoding=latin99", "good.txt"}, {"", badEncoding, 1}},
        // Warnings of inputs read before the failing one come first.
        {{"--encoding=UTF-8", "u16.txt", "missing.txt"},
         {"", "level=WARN msg=\"BOM overrides --encoding\" source=u16.txt bom=UTF-16LE encoding=UTF-8\n" + kMissingTxt,
          1}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> forms{c.args};
        if (c.want.status != 0) {
            forms.push_back(c.args);
            forms.back().insert(forms.back().begin(), "--json");
        }
        for (const auto& args : forms) {
            expectRun({.args = args, .stdinBytes = c.stdinBytes, .workDir = f.dir()}, c.want);
        }
    }
}

// Runs the program on a FIFO named "fifo" in the folder of `f`, the last
// argument, with a writer that waits for the program to open the other end,
// then writes `bytes` and closes.
RunResult runOnFifo(const Files& f, std::vector<std::string> args, const std::string& bytes) {
    const std::string path = f.path("fifo");
    if (::mkfifo(path.c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo " << path << ": " << std::strerror(errno);
        return {};
    }
    std::thread writer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int fd = -1;
        while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
            fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, 0);
        (void)!::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    });
    args.push_back("fifo");
    const RunResult r = runIn(f, std::move(args));
    writer.join();
    fs::remove(path);
    return r;
}

TEST(Inputs, SmallInputsByEveryRoute) {
    // The same bytes give the same run whichever way they come in: standard
    // input unnamed or named "-", a file, a FIFO, and /dev/null for nothing.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        Expected want;
    };
    const Case cases[] = {
        {{"--json"}, "", {kEmptyAggregate, "", 0}},
        {{"--details", "--json"}, "", {kEmptyDetail, "", 0}},
        {{}, "", {"", "", 0}},
        {{"--details"}, "", {"", "", 0}},
        {{"--json"}, "A", {kDetailA, "", 0}},
        {{"--json"}, "AB", {kAggregateAB, "", 0}},
        {{}, "AAb", {aggregateAAb(), "", 0}},
    };
    Files f;
    for (const Case& c : cases) {
        const std::string what = describeArgs({.args = c.args}) + "of \"" + c.input + "\" ";
        const auto with = [&](const std::string& name) {
            std::vector<std::string> args = c.args;
            args.push_back(name);
            return args;
        };
        expectResult(runIn(f, c.args, c.input), c.want, what + "on stdin");
        expectResult(runIn(f, with("-"), c.input), c.want, what + "on stdin named -");
        f.write("in.txt", c.input);
        expectResult(runIn(f, with("in.txt")), c.want, what + "in a file");
        expectResult(runOnFifo(f, c.args, c.input), c.want, what + "through a FIFO");
        if (c.input.empty()) expectResult(runIn(f, with("/dev/null")), c.want, what + "from /dev/null");
    }
}

TEST(Inputs, RandomBytes) {
    // Random bytes under each encoding: the run fails exactly where the
    // reference decoder finds the first fault, or reports every code point.
    Files f;
    std::mt19937 rng(20260601);
    const char* const encodings[] = {"", "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"};
    for (const std::size_t size : {1, 2, 3, 5, 64, 5000, 70000}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        f.write("random.bin", bytes);
        for (const std::string encoding : encodings) {
            Invocation call{.args = {"--json"}, .workDir = f.dir()};
            if (!encoding.empty()) call.args.push_back("--encoding=" + encoding);
            call.args.push_back("random.bin");
            const scan::reference::Decoded want = scan::reference::read("random.bin", bytes, encoding);
            const std::string what = std::to_string(size) + " bytes, encoding " + encoding;
            if (!want.error.empty()) {
                // The line and column of the fault follow from the code
                // points before it; the bytes named are the input's own.
                std::uint64_t line = 1, column = 1;
                for (std::size_t i = 0; i < want.codePoints.size(); ++i) {
                    const CodePoint c = want.codePoints[i];
                    const bool crBefore = i > 0 && want.codePoints[i - 1] == '\r';
                    if (c == '\r' || (c == '\n' && !crBefore)) {
                        ++line;
                        column = 1;
                    } else if (c != '\n') {
                        ++column;
                    }
                }
                const RunResult r = runTallix(call);
                EXPECT_EQ(r.status, 1) << what;
                EXPECT_EQ(r.out, "") << what;
                const std::string lead = "level=ERROR msg=\"" + want.error + "\" line=" + std::to_string(line) +
                                         " column=" + std::to_string(column) + " bytes=";
                ASSERT_EQ(r.err.substr(0, lead.size()), lead) << what;
                const std::string hex = r.err.substr(lead.size(), r.err.size() - lead.size() - 1);
                ASSERT_TRUE(hex.size() >= 2 && hex.size() <= 8 && hex.size() % 2 == 0) << what << ": " << hex;
                for (std::size_t k = 0; k < hex.size() / 2; ++k) {
                    const auto at = static_cast<std::size_t>(want.errorAt) + k;
                    ASSERT_LT(at, bytes.size()) << what;
                    EXPECT_EQ(std::stoi(hex.substr(2 * k, 2), nullptr, 16), static_cast<unsigned char>(bytes[at]))
                        << what;
                }
                continue;
            }
            const RunResult r = runTallix(call);
            EXPECT_EQ(r.status, 0) << what;
            EXPECT_EQ(r.err.find("level=ERROR"), std::string::npos) << what;
            const std::size_t n = want.codePoints.size();
            if (n == 1) {
                char cp[16];
                std::snprintf(cp, sizeof cp, "U+%04X", static_cast<unsigned>(want.codePoints[0]));
                EXPECT_EQ(r.out.rfind("{\"chars\":[{\"cp\":\"" + std::string(cp) + "\"", 0), 0u) << what;
            } else {
                EXPECT_NE(r.out.find(",\"chars\":" + std::to_string(n) + ","), std::string::npos) << what;
            }
        }
    }
}

// Text in UTF-16 or UTF-32, in the given byte order.
std::string encodeUnits(const std::vector<CodePoint>& cps, int unitSize, bool big) {
    std::string out;
    const auto put = [&](std::uint32_t v) {
        for (int k = 0; k < unitSize; ++k) {
            const int shift = 8 * (big ? unitSize - 1 - k : k);
            out.push_back(static_cast<char>((v >> shift) & 0xFF));
        }
    };
    for (const CodePoint c : cps) {
        const auto v = static_cast<std::uint32_t>(c);
        if (unitSize == 2 && v >= 0x10000) {
            put(0xD800 + ((v - 0x10000) >> 10));
            put(0xDC00 + ((v - 0x10000) & 0x3FF));
        } else {
            put(v);
        }
    }
    return out;
}

TEST(Inputs, OnlyTheLastByteIsWrong) {
    // Over 64 KiB of good text, so the fault lies beyond the first buffer
    // fill, then one bad byte. Without that byte the input is fine.
    std::string utf8;
    std::vector<CodePoint> cps;
    std::size_t lines = 0;
    while (utf8.size() < 70000) {
        utf8 += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n";
        cps.insert(cps.end(), {0x61, 0xE9, 0x20AC, 0x1F600, 0x0A});
        ++lines;
    }
    const std::string utf16 = std::string("\xFF\xFE") + encodeUnits(cps, 2, false);
    const std::string utf32 = std::string("\0\0\xFE\xFF", 4) + encodeUnits(cps, 4, true);
    struct Case {
        std::string good;
        std::string bad;   // the last byte
        std::string what;  // the message, without the offset
        bool viaStdin = false;
    };
    const Case cases[] = {
        {utf8, "\xF0", "invalid UTF-8"},       {utf8, "\x80", "invalid UTF-8"},
        {utf8, "\xC3", "invalid UTF-8", true}, {"\xEF\xBB\xBF" + utf8, "\xFF", "invalid UTF-8"},
        {utf16, "A", "truncated UTF-16"},      {utf32, std::string(1, '\0'), "truncated UTF-32", true},
    };
    Files f;
    for (const Case& c : cases) {
        const std::string name = c.viaStdin ? "-" : "in.txt";
        const std::string offset = std::to_string(c.good.size());
        Invocation call{.args = {"--json", name}, .workDir = f.dir()};
        if (c.viaStdin)
            call.stdinBytes = c.good + c.bad;
        else
            f.write("in.txt", c.good + c.bad);
        // The bad byte starts the line after the last line feed, right after
        // a read-buffer boundary.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c.bad[0]));
        const std::string where = "line=" + std::to_string(lines + 1) + " column=1 bytes=" + hex;
        expectRun(call, {"", errorLine(name + ": " + c.what + " at byte " + offset, where), 1},
                  c.what + " at " + offset);

        if (c.viaStdin)
            call.stdinBytes = c.good;
        else
            f.write("in.txt", c.good);
        const RunResult r = runTallix(call);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_NE(r.out.find(",\"chars\":" + std::to_string(cps.size()) + ","), std::string::npos) << c.what;
    }
}

// ---- Names that need escaping, in the log's two forms and in JSON.

struct OddName {
    std::string name;
    std::string textValue;  // as an attribute value in the key=value form
    std::string quoted;     // between the double quotes of a quoted value
    std::string json;       // between the double quotes of a JSON string
    std::string shown;      // in the text reports and the console log's message
};

const OddName kOddNames[] = {
    {"my file.txt", "\"my file.txt\"", "my file.txt", "my file.txt", "my file.txt"},
    {"a=b.txt", "\"a=b.txt\"", "a=b.txt", "a=b.txt", "a=b.txt"},
    {"q\"t.txt", "\"q\\\"t.txt\"", "q\\\"t.txt", "q\\\"t.txt", "q\"t.txt"},
    {"nl\n.txt", "\"nl\\n.txt\"", "nl\\n.txt", "nl\\n.txt", "nl\\n.txt"},
    {"cr\r.txt", "\"cr\\r.txt\"", "cr\\r.txt", "cr\\r.txt", "cr\\r.txt"},
    {"tab\t.txt", "\"tab\\t.txt\"", "tab\\t.txt", "tab\\t.txt", "tab\\t.txt"},
    {"c\x01.txt", "\"c\\x01.txt\"", "c\\x01.txt", "c\\u0001.txt", "c\\x01.txt"},
    {"x\x1b[41mRED\x1b[0m.txt", "\"x\\x1b[41mRED\\x1b[0m.txt\"", "x\\x1b[41mRED\\x1b[0m.txt",
     "x\\u001b[41mRED\\u001b[0m.txt", "x\\x1b[41mRED\\x1b[0m.txt"},
    {"rlo\xE2\x80\xAEtxt.exe", "\"rlo\\u202etxt.exe\"", "rlo\\u202etxt.exe", "rlo\xE2\x80\xAEtxt.exe",
     "rlo\\u202etxt.exe"},
    {"C:\\x.txt", "C:\\x.txt", "C:\\\\x.txt", "C:\\\\x.txt", "C:\\x.txt"},
    {"\xFF.txt", "\"\\xff.txt\"", "\\xff.txt", "\xEF\xBF\xBD.txt", "\\xff.txt"},
    {"\xC3\xA9.txt", "\xC3\xA9.txt", "\xC3\xA9.txt", "\xC3\xA9.txt", "\xC3\xA9.txt"},
    {"nb\xC2\xA0.txt", "\"nb\\u00a0.txt\"", "nb\\u00a0.txt", "nb\xC2\xA0.txt", "nb\\u00a0.txt"},
};

std::string console(int colour, const std::string& text) {
    return "\x1b[" + std::to_string(colour) + "m" + text + "\x1b[0m";
}

TEST(OddNames, InTheKeyValueLog) {
    Files f;
    for (const OddName& n : kOddNames) {
        f.write(n.name, kUtf16A);
        expectRun(
            {.args = {"--encoding=UTF-8", "--json", n.name}, .workDir = f.dir()},
            {std::string(kDetailA).replace(kDetailA.find("UTF-8"), 5, "UTF-16LE"),
             "level=WARN msg=\"BOM overrides --encoding\" source=" + n.textValue + " bom=UTF-16LE encoding=UTF-8\n", 0},
            n.quoted);
        f.write(n.name, "A\xFF");
        expectRun({.args = {n.name}, .workDir = f.dir()},
                  {"", errorLine(n.quoted + ": invalid UTF-8 at byte 1", "line=1 column=2 bytes=ff"), 1}, n.quoted);
        fs::remove(f.path(n.name));
        expectRun(
            {.args = {n.name}, .workDir = f.dir()},
            {"", errorLine("open failed: path " + n.quoted + ": open " + n.quoted + ": No such file or directory"), 1},
            n.quoted);
    }
}

TEST(OddNames, InTheConsoleLog) {
    Files f;
    for (const OddName& n : kOddNames) {
        f.write(n.name, kUtf16A);
        expectRun(
            {.args = {"--encoding=UTF-8", "--json", n.name}, .stderrTty = true, .workDir = f.dir()},
            {std::string(kDetailA).replace(kDetailA.find("UTF-8"), 5, "UTF-16LE"),
             console(93, "WARN") + " BOM overrides --encoding " + console(95, "source") + "=" +
                 console(94, "\"" + n.quoted + "\"") + " " + console(95, "bom") + "=" + console(94, "\"UTF-16LE\"") +
                 " " + console(95, "encoding") + "=" + console(94, "\"UTF-8\"") + "\n",
             0},
            n.quoted);
        // The message names the file safely: nothing in it reaches the
        // terminal raw.
        f.write(n.name, "A\xFF");
        expectRun({.args = {n.name}, .stderrTty = true, .workDir = f.dir()},
                  {"",
                   console(31, "ERROR") + " " + n.shown + ": invalid UTF-8 at byte 1 " + console(95, "line") + "=" +
                       console(94, "\"1\"") + " " + console(95, "column") + "=" + console(94, "\"2\"") + " " +
                       console(95, "bytes") + "=" + console(94, "\"ff\"") + "\n",
                   1},
                  n.quoted);
    }
}

TEST(OddNames, InTheTextReports) {
    Files f;
    f.write("b.txt", "B");
    for (const OddName& n : kOddNames) {
        f.write(n.name, kUtf16A);
        // The aggregate's encoding map, one line per input in byte order.
        const RunResult aggregate = runIn(f, {"b.txt", n.name});
        const std::string odd = "  " + n.shown + ": UTF-16LE\n";
        const std::string b = "  b.txt: UTF-8\n";
        EXPECT_EQ(aggregate.out.substr(0, aggregate.out.find("Maximum")),
                  "   Encoding:\n" + (n.name < "b.txt" ? odd + b : b + odd))
            << n.quoted;
        // The detail report's heading of each input, and the heading of each
        // input's own aggregate.
        const RunResult detail = runIn(f, {"--details", "b.txt", n.name});
        EXPECT_NE(detail.out.find("\n" + n.shown + "\nEncoding: UTF-16LE\n"), std::string::npos) << n.quoted;
        const RunResult perFile = runIn(f, {"--per-file", n.name});
        EXPECT_EQ(perFile.out.substr(0, perFile.out.find('\n') + 1), "==> " + n.shown + " <==\n") << n.quoted;
        for (const RunResult* r : {&aggregate, &detail, &perFile}) {
            EXPECT_EQ(r->status, 0) << n.quoted;
            EXPECT_EQ(r->out.find('\x1b'), std::string::npos) << n.quoted;
        }
        // The check's findings and the inventory's first positions.
        f.write(n.name, "A\xE2\x80\x8B");
        expectRun({.args = {"--check", n.name}, .workDir = f.dir()},
                  {n.shown + ":1:2: invisible: U+200B ZERO WIDTH SPACE\nA<U+200B>\n ^\n", "", 2}, n.quoted);
        expectRun({.args = {"--inventory", n.name}, .workDir = f.dir()},
                  {"1  U+0041  A   LATIN CAPITAL LETTER A  Lu  Latn  " + n.shown +
                       ":1:1\n"
                       "1  U+200B      ZERO WIDTH SPACE        Cf  Zyyy  " +
                       n.shown + ":1:2\n",
                   "", 0},
                  n.quoted);
        fs::remove(f.path(n.name));
    }
}

TEST(OddNames, InJson) {
    Files f;
    f.write("b.txt", "B");
    const std::string rest = kAggregateAB.substr(kAggregateAB.find(",\"age\""));
    for (const OddName& n : kOddNames) {
        f.write(n.name, kUtf16A);
        const std::string odd = "\"" + n.json + "\":\"UTF-16LE\"";
        const std::string b = "\"b.txt\":\"UTF-8\"";
        const std::string map = n.name < "b.txt" ? odd + "," + b : b + "," + odd;
        expectRun({.args = {"--json", "b.txt", n.name}, .workDir = f.dir()},
                  {"{\"encodings\":{" + map + "}" + rest, "", 0}, n.quoted);
        fs::remove(f.path(n.name));
    }
}

}  // namespace
}  // namespace tallix::e2e
