/*
 * Checks progress reporting in three steps: the text of one line, how a logger keeps a status line
 * below its records, and timed progress drawn through a logger. The last two give the logger the
 * write end of a pipe, close it, then read back the terminal bytes, where \r\x1b[K returns to the
 * line start and erases it.
 */
#include "app/progress.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include "support/pipe_drain.hpp"

#include <string>
#include <thread>

#include "app/log.hpp"

namespace tallix::app {
namespace {

TEST(ProgressLine, SizesRateNameAndWidth) {
    struct Case {
        std::uint64_t done, total;
        double seconds;
        std::string name;
        int columns;
        std::string want;
    };
    // A zero total drops the "of" part and percentage; zero seconds drops the rate. In the third
    // row 3 GiB over 2 s gives 1.5 GiB/s. The last row yields 19 characters for 20 columns.
    const Case cases[] = {
        {0, 0, 0, "", 80, "tallix: 0 B"},
        {1536, 0, 1, "-", 80, "tallix: 1.5 KiB, 1.5 KiB/s, -"},
        {3u << 30, 4ull << 30, 2, "big.txt", 80, "tallix: 3.0 GiB of 4.0 GiB (75%), 1.5 GiB/s, big.txt"},
        {5, 4, 1, "grown.txt", 80, "tallix: 5 B of 4 B (100%), 5 B/s, grown.txt"},
        // Names are shown safely and the line is cut to the terminal.
        {1, 0, 0, "x\x1b[2Jy\xE2\x80\xAE", 80, "tallix: 1 B, x\\x1b[2Jy\\u202e"},
        {1, 0, 0, "very-long-name.txt", 20, "tallix: 1 B, very-l"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progressLine(c.done, c.total, c.seconds, c.name, c.columns), c.want) << c.want;
    }
}

using testsupport::drain;

TEST(Logger, StatusLineStaysBelowTheRecords) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    {
        Logger log(p[1], LogForm::Text);
        log.setStatus("working");
        log.warn("w");
        log.setStatus("working");  // unchanged: not drawn again
        log.setStatus("more");
        // An empty status only erases, so the error that follows has no erase before it and no
        // redraw after.
        log.setStatus("");
        log.error("e");
    }
    ::close(p[1]);
    EXPECT_EQ(drain(p[0]),
              "working"
              "\r\x1b[Klevel=WARN msg=w\nworking"
              "\r\x1b[Kmore"
              "\r\x1b[K"
              "level=ERROR msg=e\n");
}

TEST(Progress, ShowsAfterTheDelayAndErasesWhenStopped) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    {
        Logger log(p[1], LogForm::Console);
        Progress quick(log, true, 0, 80, std::chrono::milliseconds(0));
        quick.reading("in.txt");
        // Leaves time for a first draw before stop().
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        quick.stop();
        // Disabled, or stopped before its delay: nothing at all.
        Progress off(log, false, 0, 80, std::chrono::milliseconds(0));
        Progress slow(log, true, 0, 80, std::chrono::seconds(60));
        slow.stop();
    }
    ::close(p[1]);
    const std::string got = drain(p[0]);
    // Searching back from position 0 can match only at the start.
    EXPECT_EQ(got.rfind("tallix: ", 0), 0u) << got;
    EXPECT_TRUE(got.ends_with("\r\x1b[K")) << got;
    EXPECT_EQ(got.find('\n'), std::string::npos) << got;
}

}  // namespace
}  // namespace tallix::app
