// Reader and the decoders on small inputs: every message and offset, each
// input fed whole, one byte per read, in odd chunks and through buffers of a
// few bytes, so that offsets are checked across buffer boundaries.
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/feed.hpp"
#include "scan/reader.hpp"
#include "support/levels.hpp"

namespace tallix::scan {
namespace {

using testing::Feed;
using testing::feeds;
using testing::reads;

// n letters a, then `last`.
[[gnu::noinline]] std::vector<CodePoint> lettersThen(std::size_t n, CodePoint last) {
    // All n + 1 places start as the letter and the final one is then overwritten, so
    // lettersThen(80, 0xE9) gives 81 code points with 0xE9 at index 80. That matches two runs of
    // 40 letters followed by the byte E9.
    std::vector<CodePoint> out(n + 1, 'a');
    out[n] = last;
    return out;
}

// "41 C3 A9" -> the three bytes.
std::string hex(std::string_view spaced) {
    std::string out;
    // Each byte takes exactly two hex digits with no space between them. The index stands on the
    // first digit when a byte is parsed; the extra step in the body and the loop's own step then
    // move past both. For "41 C3" the index goes from 0 to 2, where the space is skipped, and C3
    // is read at 3.
    for (std::size_t i = 0; i < spaced.size(); ++i) {
        if (spaced[i] == ' ') continue;
        // std::stoi throws on text that does not begin with a hex digit, so a typing mistake in a
        // table entry ends the test instead of giving wrong bytes. Values above 7F go through the
        // cast to char and keep their bit pattern.
        out.push_back(static_cast<char>(std::stoi(std::string(spaced.substr(i, 2)), nullptr, 16)));
        ++i;
    }
    return out;
}

// What one reading produced, flattened to plain values that compare directly with the expected
// fields of a Case. An empty error means success, and an empty overridden means that no mark
// displaced the requested encoding.
struct Outcome {
    std::string label;
    std::string overridden;
    std::vector<CodePoint> codePoints;
    std::string error;
};

// The requested encoding is parsed as the run parses it (white space around
// it is the option's to drop, app::parseEncoding); a refused one ends
// the reading before the input is touched.
Outcome read(Source& src, std::string_view name, std::string_view requested) {
    Outcome o;
    const Result<std::optional<Encoding>> encoding = parseEncoding(requested);
    // On refusal the label and the code points stay empty, which is what the ambiguous request
    // case expects next to its message. The source has not been read at this point.
    if (!encoding) {
        o.error = encoding.error().text();
        return o;
    }
    // The sink stores each code point as it arrives, so whatever was decoded before an error
    // remains in the outcome. The tests can then check both the message and the exact text
    // delivered ahead of it.
    ReadResult r = readInput(src, name, *encoding, [&](CodePoint c) -> Status {
        o.codePoints.push_back(c);
        return {};
    });
    // The label is taken whether or not the reading succeeded, because the cases that end in an
    // error still state which encoding was chosen.
    o.label = label(r.encoding);
    if (r.overridden) o.overridden = label(*r.overridden);
    if (!r.status) o.error = r.status.error().text();
    return o;
}

// One row of the table, filled by position, so the order of the fields must match the order of the
// values in cases(). An empty requested string stands for no requested encoding, and an empty
// error for input that decodes to its end.
struct Case {
    const char* what;
    std::string bytes;
    std::string_view requested;
    std::string label;
    std::string overridden;
    std::vector<CodePoint> codePoints;
    std::string error;  // the message for the input named "in"
};

// Offsets in the expected messages count from the first byte of the input, mark included: in FE FF
// DC 00 the bad unit is at byte 2. They name the start of the broken sequence, not the byte that
// exposed it, so 41 E2 82 fails at 1. A UTF-16 unit cut in half is reported at its own start, even
// after a high surrogate: FF FE 3D D8 41 gives 4. UTF-8 cut short by the end is called invalid,
// while the UTF-16, UTF-32 and legacy encodings say truncated.
const std::vector<Case>& cases() {
    // The length fixes the offsets in the cases that use it. A bad byte after one run is at 40;
    // with C3 A9 between two runs, the next sequence starts at 40 + 2 + 40 = 82.
    const std::string ascii40(40, 'a');
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid and the tests that loop over it share one table.
    static const std::vector<Case> all{
        // Marks and the requested encoding.
        {"empty", "", "", "UTF-8", "", {}, ""},
        {"UTF-8 mark only", hex("EF BB BF"), "", "UTF-8", "", {}, ""},
        {"UTF-16LE mark only", hex("FF FE"), "", "UTF-16LE", "", {}, ""},
        {"half a UTF-16BE mark is UTF-8", hex("FE"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"three bytes of a UTF-32BE mark", hex("00 00 FE"), "", "UTF-8", "", {0, 0}, "in: invalid UTF-8 at byte 2"},
        {"UTF-16LE mark", hex("FF FE 41 00"), "", "UTF-16LE", "", {0x41}, ""},
        {"UTF-32LE mark wins over UTF-16LE", hex("FF FE 00 00 41 00 00 00"), "", "UTF-32LE", "", {0x41}, ""},
        {"UTF-16BE mark", hex("FE FF 00 41"), "", "UTF-16BE", "", {0x41}, ""},
        {"UTF-32BE mark", hex("00 00 FE FF 00 00 00 41"), "", "UTF-32BE", "", {0x41}, ""},
        {"requested, no mark", hex("41 00"), "UTF-16LE", "UTF-16LE", "", {0x41}, ""},
        {"requested in a loose spelling", hex("41 00 00 00"), "uTf_32-le", "UTF-32LE", "", {0x41}, ""},
        {"requested equals the mark", hex("EF BB BF 41"), "UTF-8", "UTF-8", "", {0x41}, ""},
        {"mark overrides request", hex("FF FE 41 00"), "UTF-32LE", "UTF-16LE", "UTF-32LE", {0x41}, ""},
        {"4-byte mark overrides request",
         hex("FF FE 00 00 41 00 00 00"),
         "UTF-16LE",
         "UTF-32LE",
         "UTF-16LE",
         {0x41},
         ""},
        {"override answered with a later error",
         hex("FE FF DC 00"),
         "utf8",
         "UTF-16BE",
         "UTF-8",
         {},
         "in: invalid UTF-16 at byte 2"},
        {"ambiguous request",
         hex("41"),
         "UTF-16",
         "",
         "",
         {},
         "encoding \"UTF-16\" is ambiguous; use UTF-16LE, UTF-16BE, UTF-32LE, or UTF-32BE"},
        {"mark only at the start", hex("41 EF BB BF"), "", "UTF-8", "", {0x41, 0xFEFF}, ""},

        // An error in the first code unit after each kind of mark.
        {"after UTF-8 mark", hex("EF BB BF FF"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 3"},
        {"after UTF-16LE mark", hex("FF FE 00 DC"), "", "UTF-16LE", "", {}, "in: invalid UTF-16 at byte 2"},
        {"after UTF-16BE mark", hex("FE FF DC 00"), "", "UTF-16BE", "", {}, "in: invalid UTF-16 at byte 2"},
        {"after UTF-32LE mark", hex("FF FE 00 00 00 00 11 00"), "", "UTF-32LE", "", {}, "in: invalid UTF-32 at byte 4"},
        {"after UTF-32BE mark", hex("00 00 FE FF 00 00 D8 00"), "", "UTF-32BE", "", {}, "in: invalid UTF-32 at byte 4"},

        // UTF-8.
        {"two-byte", hex("41 C3 A9"), "", "UTF-8", "", {0x41, 0xE9}, ""},
        {"invalid after mark and ASCII", hex("EF BB BF 41 FF"), "", "UTF-8", "", {0x41}, "in: invalid UTF-8 at byte 4"},
        {"overlong C0", hex("C0 AF"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"overlong C1", hex("C1 BF"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"overlong E0", hex("E0 9F BF"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"overlong F0", hex("F0 8F BF BF"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"surrogate", hex("ED A0 80"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"above U+10FFFF", hex("F4 90 80 80"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"F5 lead", hex("F5 80 80 80"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"lone continuation", hex("41 80"), "", "UTF-8", "", {0x41}, "in: invalid UTF-8 at byte 1"},
        {"lead without continuation", hex("41 C3 41"), "", "UTF-8", "", {0x41}, "in: invalid UTF-8 at byte 1"},
        {"third byte missing", hex("E2 82 41 41"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"cut off by the end", hex("41 E2 82"), "", "UTF-8", "", {0x41}, "in: invalid UTF-8 at byte 1"},
        {"four-byte cut off", hex("F0 9F 98"), "", "UTF-8", "", {}, "in: invalid UTF-8 at byte 0"},
        {"boundaries",
         hex("00 7F C2 80 DF BF E0 A0 80 ED 9F BF EE 80 80 EF BF BF F0 90 80 80 F4 8F BF BF"),
         "",
         "UTF-8",
         "",
         {0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF},
         ""},
        {"replacement character", hex("EF BF BD"), "", "UTF-8", "", {0xFFFD}, ""},
        {"ASCII run then invalid", ascii40 + hex("80"), "", "UTF-8", "", std::vector<CodePoint>(40, 'a'),
         "in: invalid UTF-8 at byte 40"},
        {"ASCII runs around a two-byte", ascii40 + hex("C3 A9") + ascii40 + hex("E2 82"), "", "UTF-8", "",
         [] {
             // The expected text has 40 + 1 + 40 = 81 code points, one fewer than the 82 bytes
             // before the error, because the code point 0xE9 takes two bytes.
             std::vector<CodePoint> v(40, 'a');
             v.push_back(0xE9);
             v.insert(v.end(), 40, 'a');
             return v;
         }(),
         "in: invalid UTF-8 at byte 82"},

        // UTF-16.
        {"surrogate pair", hex("FF FE 3D D8 00 DE"), "", "UTF-16LE", "", {0x1F600}, ""},
        {"high surrogate last", hex("FF FE 3D D8"), "", "UTF-16LE", "", {}, "in: truncated UTF-16 surrogate at byte 2"},
        {"high surrogate, lone byte", hex("FF FE 3D D8 41"), "", "UTF-16LE", "", {}, "in: truncated UTF-16 at byte 4"},
        {"high surrogate, no low", hex("FF FE 3D D8 41 00"), "", "UTF-16LE", "", {}, "in: invalid UTF-16 at byte 2"},
        {"two high surrogates", hex("FF FE 3D D8 3D D8 00 DE"), "", "UTF-16LE", "", {}, "in: invalid UTF-16 at byte 2"},
        {"lone low surrogate", hex("FF FE 41 00 00 DC"), "", "UTF-16LE", "", {0x41}, "in: invalid UTF-16 at byte 4"},
        {"odd last byte", hex("FF FE 41 00 42"), "", "UTF-16LE", "", {0x41}, "in: truncated UTF-16 at byte 4"},
        {"UTF-16BE requested", hex("00 41 D8 3D DE 00"), "UTF-16BE", "UTF-16BE", "", {0x41, 0x1F600}, ""},
        {"UTF-16BE odd byte without mark", hex("00"), "UTF-16BE", "UTF-16BE", "", {}, "in: truncated UTF-16 at byte 0"},
        {"UTF-16 extremes",
         hex("FF FE FF FF 00 00 FE FF FF DB FF DF"),
         "",
         "UTF-16LE",
         "",
         {0xFFFF, 0, 0xFFFE, 0x10FFFF},
         ""},

        // UTF-32.
        {"UTF-32BE", hex("00 00 FE FF 00 01 F6 00"), "", "UTF-32BE", "", {0x1F600}, ""},
        {"UTF-32BE above", hex("00 00 FE FF 00 11 00 00"), "", "UTF-32BE", "", {}, "in: invalid UTF-32 at byte 4"},
        {"UTF-32BE all ones", hex("FF FF FF FF"), "UTF-32BE", "UTF-32BE", "", {}, "in: invalid UTF-32 at byte 0"},
        {"UTF-32BE truncated", hex("00 00 FE FF 00 00"), "", "UTF-32BE", "", {}, "in: truncated UTF-32 at byte 4"},
        {"UTF-32LE requested, truncated",
         hex("41 00 00 00 42"),
         "UTF-32LE",
         "UTF-32LE",
         "",
         {0x41},
         "in: truncated UTF-32 at byte 4"},
        {"UTF-32LE extremes",
         hex("FF FF 10 00 FF D7 00 00 00 E0 00 00"),
         "UTF-32LE",
         "UTF-32LE",
         "",
         {0x10FFFF, 0xD7FF, 0xE000},
         ""},
        {"UTF-32LE surrogate",
         hex("41 00 00 00 FF DF 00 00"),
         "UTF-32LE",
         "UTF-32LE",
         "",
         {0x41},
         "in: invalid UTF-32 at byte 4"},

        // Legacy encodings through iconv: single-byte ones by their table,
        // the others streamed, both refusing at the offending byte.
        {"Latin-1", hex("41 E9 80 FF"), "latin1", "LATIN1", "", {0x41, 0xE9, 0x80, 0xFF}, ""},
        {"Latin-1 after an ASCII stretch", ascii40 + ascii40 + hex("E9"), "Latin1", "LATIN1", "", lettersThen(80, 0xE9),
         ""},
        {"CP1252", hex("80 41 9F"), "cp1252", "CP1252", "", {0x20AC, 0x41, 0x178}, ""},
        {"CP1252 undefined byte",
         hex("41 42 81 43"),
         "cp1252",
         "CP1252",
         "",
         {0x41, 0x42},
         "in: invalid CP1252 at byte 2"},
        {"KOI8-R", hex("C1 0A"), "koi8-r", "KOI8-R", "", {0x430, 0x0A}, ""},
        {"Shift_JIS", hex("41 82 A0 88 9F B1"), "shift_jis", "SHIFT_JIS", "", {0x41, 0x3042, 0x4E9C, 0xFF71}, ""},
        {"Shift_JIS bad trail byte",
         hex("41 82 A0 81 20"),
         "shift_jis",
         "SHIFT_JIS",
         "",
         {0x41, 0x3042},
         "in: invalid SHIFT_JIS at byte 3"},
        {"Shift_JIS cut off by the end",
         hex("41 82"),
         "shift_jis",
         "SHIFT_JIS",
         "",
         {0x41},
         "in: truncated SHIFT_JIS at byte 1"},
        {"GB18030 four bytes", hex("81 30 81 30 41"), "gb18030", "GB18030", "", {0x80, 0x41}, ""},
        {"GB18030 four bytes cut off",
         hex("41 81 30 81"),
         "GB18030",
         "GB18030",
         "",
         {0x41},
         "in: truncated GB18030 at byte 1"},
        {"a mark wins over a legacy encoding", hex("EF BB BF C3 A9"), "latin1", "UTF-8", "LATIN1", {0xE9}, ""},
        {"legacy offsets count the mark",
         hex("FF FE 41"),
         "latin1",
         "UTF-16LE",
         "LATIN1",
         {},
         "in: truncated UTF-16 at byte 2"},
    };
    return all;
}

// Each case at every instruction-set level this machine runs.
class ReaderAtLevel : public tallix::testing::EachLevel {};

// Runs the full product of cases and feeds. The expectations do not depend on the feed, so a
// result that changes with the read sizes or the buffer capacity shows up as a failure whose trace
// names both the case and the feed.
TEST_P(ReaderAtLevel, Cases) {
    for (const Case& c : cases()) {
        for (const Feed& f : feeds()) {
            SCOPED_TRACE(std::string(c.what) + " / " + f.what);
            // Reading uses up a source, so each combination needs a new one.
            Source src(reads(c.bytes, f), "in", f.capacity);
            const Outcome o = read(src, "in", c.requested);
            // These are EXPECT checks, so one wrong field does not hide the others or stop the
            // remaining combinations.
            EXPECT_EQ(o.label, c.label);
            EXPECT_EQ(o.overridden, c.overridden);
            EXPECT_EQ(o.codePoints, c.codePoints);
            EXPECT_EQ(o.error, c.error);
        }
    }
}

// TEST_P only defines the test bodies. They run once the suite is instantiated with its
// parameters, so a new suite of this kind needs its own line like this one.
TALLIX_EACH_LEVEL(ReaderAtLevel);

// The scalar UTF-8 path answers exactly what the fast one does.
TEST(ReadUtf8Scalar, SameCases) {
    for (const Case& c : cases()) {
        // The choice is by the encoding finally used, not the one requested. It therefore keeps
        // the case where a UTF-8 mark wins over latin1, and drops the ambiguous request, whose
        // label is empty.
        if (c.label != "UTF-8") continue;
        for (const Feed& f : feeds()) {
            SCOPED_TRACE(std::string(c.what) + " / " + f.what);
            Source src(reads(c.bytes, f), "in", f.capacity);
            // The scalar decoder is called directly, so the test handles the mark itself: find it,
            // consume it, and pass its length as the starting offset. For EF BB BF 41 FF that
            // start is 3, which puts the bad byte at 4 as the table expects; starting from 0 would
            // report 1. Without a mark the length is 0 and nothing is consumed.
            const ByteOrderMark bom = detectByteOrderMark(src);
            src.consume(static_cast<std::size_t>(bom.length));
            std::vector<CodePoint> got;
            // This sink returns nothing, whereas the one in read() returns a Status; the decoders
            // are used with both kinds.
            const Status s = readUtf8Scalar(src, "in", bom.length, [&](CodePoint cp) { got.push_back(cp); });
            EXPECT_EQ(got, c.codePoints);
            EXPECT_EQ(s ? "" : s.error().text(), c.error);
        }
    }
}

// A failed read after the given bytes.
TEST(Reader, ReadErrors) {
    // The wording for the error number is taken from the C library at run time, so the expected
    // messages do not depend on how it phrases EIO.
    const std::string eio = std::strerror(EIO);
    struct ErrorCase {
        const char* what;
        std::string bytes;
        std::string_view requested;
        std::vector<CodePoint> codePoints;
        std::string error;
    };
    // The offset is where the unfinished sequence starts, not how many bytes arrived: 41 E2 82 and
    // then a failure gives 1, and half a mark gives 0. A complete high surrogate counts as read,
    // so FE FF D8 3D gives 4. Bytes already ill-formed take precedence over the failed read, as E0
    // 80 shows.
    const std::vector<ErrorCase> errorCases{
        {"nothing read", "", "", {}, "in: read at byte 0: read /dev/x: " + eio},
        {"after ASCII", "AB", "", {0x41, 0x42}, "in: read at byte 2: read /dev/x: " + eio},
        {"UTF-8 cut off by the failure", hex("41 E2 82"), "", {0x41}, "in: read at byte 1: read /dev/x: " + eio},
        {"UTF-8 invalid before the failure", hex("41 E0 80"), "", {0x41}, "in: invalid UTF-8 at byte 1"},
        {"after UTF-8 mark", hex("EF BB BF"), "", {}, "in: read at byte 3: read /dev/x: " + eio},
        {"after half a mark", hex("EF BB"), "", {}, "in: read at byte 0: read /dev/x: " + eio},
        {"after UTF-16LE mark", hex("FF FE"), "", {}, "in: read at byte 2: read /dev/x: " + eio},
        {"UTF-16 lone byte then failure", hex("FF FE 41"), "", {}, "in: read at byte 2: read /dev/x: " + eio},
        {"UTF-16 after high surrogate", hex("FE FF D8 3D"), "", {}, "in: read at byte 4: read /dev/x: " + eio},
        {"UTF-16 after a unit", hex("00 41"), "UTF-16BE", {0x41}, "in: read at byte 2: read /dev/x: " + eio},
        {"UTF-32 partial unit", hex("00 00 FE FF 00 00"), "", {}, "in: read at byte 4: read /dev/x: " + eio},
        {"UTF-32 after a unit", hex("41 00 00 00"), "UTF-32LE", {0x41}, "in: read at byte 4: read /dev/x: " + eio},
    };
    for (const ErrorCase& c : errorCases) {
        for (const Feed& f : feeds()) {
            SCOPED_TRACE(std::string(c.what) + " / " + f.what);
            // The source and the reading get different names on purpose of the message: "in" opens
            // it, and "/dev/x" appears in the part that describes the failed system call.
            Source src(reads(c.bytes, f, EIO), "/dev/x", f.capacity);
            const Outcome o = read(src, "in", c.requested);
            // Text decoded before the failure must still have reached the sink.
            EXPECT_EQ(o.codePoints, c.codePoints);
            EXPECT_EQ(o.error, c.error);
        }
    }
}

TEST(Reader, DirectoryOpenedAsFile) {
    // Opening a directory for reading succeeds on POSIX systems; it is the first read that fails.
    // The error therefore comes from the reader, at byte 0, before any byte could be checked for a
    // mark.
    const int fd = ::open("/", O_RDONLY);
    ASSERT_GE(fd, 0);
    Source src(fd, "dir");
    EXPECT_EQ(read(src, "dir", "").error, "dir: read at byte 0: read dir: Is a directory");
    ::close(fd);
}

// A failing sink stops every decoder at once, and its error comes back as it is.
TEST(Reader, SinkErrorStopsDecoding) {
    // Every input holds at least three code points, so a decoder that ignored the failure at the
    // second would call the sink again and be noticed. The 40 letters do the same for a long ASCII
    // run.
    const std::vector<std::pair<std::string, std::string_view>> inputs{
        {"ABC", ""},
        {std::string(40, 'A'), ""},
        {hex("41 00 42 00 43 00"), "UTF-16LE"},
        {hex("00 41 00 42 00 43"), "UTF-16BE"},
        {hex("41 00 00 00 42 00 00 00 43 00 00 00"), "UTF-32LE"},
        {hex("00 00 00 41 00 00 00 42 00 00 00 43"), "UTF-32BE"},
    };
    for (const auto& [bytes, requested] : inputs) {
        SCOPED_TRACE(requested);
        Source src(reads(bytes, feeds()[0]), "in");
        int calls = 0;
        ReadResult r = readInput(src, "in", *parseEncoding(requested), [&](CodePoint) -> Status {
            // The first code point is accepted and the second refused, so the failure comes in the
            // middle of the text.
            if (++calls == 2) return fail("full");
            return {};
        });
        EXPECT_EQ(calls, 2);
        // Must be an ASSERT, because the next line asks for the error, which exists only in a
        // failed status. The text is compared whole: no input name or offset may be added to the
        // sink's own message.
        ASSERT_FALSE(r.status);
        EXPECT_EQ(r.status.error().text(), "full");
    }
}

// Standard input given twice: the second reading of the same pipe finds it
// at its end and decodes nothing.
TEST(Reader, PipeReadTwice) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string bytes = hex("FF FE 41 00 42 00");
    // The six bytes fit in the pipe's buffer, so the write finishes although nobody is reading
    // yet. Closing the write end afterwards is what lets the reader see the end of input; with it
    // open, the read would wait forever.
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);

    Source first(fds[0], "/dev/stdin");
    const Outcome a = read(first, "-", "");
    EXPECT_EQ(a.label, "UTF-16LE");
    EXPECT_EQ(a.codePoints, (std::vector<CodePoint>{0x41, 0x42}));
    EXPECT_EQ(a.error, "");

    // A new source on the same descriptor, which must still be open and has nothing left to give.
    // With no bytes there is no mark either, so the label falls back to UTF-8 instead of repeating
    // UTF-16LE, and an empty input is not an error.
    Source second(fds[0], "/dev/stdin");
    const Outcome b = read(second, "-", "");
    EXPECT_EQ(b.label, "UTF-8");
    EXPECT_TRUE(b.codePoints.empty());
    EXPECT_EQ(b.error, "");
    ::close(fds[0]);
}

TEST(Reader, NamesStandardInputInMessages) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // FF can never begin a UTF-8 sequence, and alone it is too short for a UTF-16LE mark, so it is
    // reported at byte 0. The message must open with "-", the name given to the reading, not with
    // the source's "/dev/stdin".
    ASSERT_EQ(::write(fds[1], "\xFF", 1), 1);
    ::close(fds[1]);
    Source src(fds[0], "/dev/stdin");
    EXPECT_EQ(read(src, "-", "").error, "-: invalid UTF-8 at byte 0");
    ::close(fds[0]);
}

// A file larger than the buffer: offsets keep counting across refills.
TEST(Reader, FileLargerThanBuffer) {
    // mkstemp writes the name it chose over the X characters, so this has to be a writable array;
    // the same array later serves to remove the file.
    char path[] = "/tmp/tallix-scan-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string bytes = hex("EF BB BF");
    while (bytes.size() < 3 * Source::kDefaultCapacity + 5) bytes += "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // A lead byte with nothing after it makes the very last byte the error, so its reported offset
    // depends on the count having stayed right through all the refills.
    bytes += "\xC3";
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Writing left the file position at the end; without going back to the start the source would
    // find no bytes.
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    Source src(fd, path);
    const Outcome o = read(src, "big", "");
    // Three bytes of mark and the final lead byte are left out, which leaves whole groups of 10
    // bytes (1 + 2 + 3 + 4) holding 4 code points each. A file of 34 bytes would give 30 / 10 * 4
    // = 12.
    EXPECT_EQ(o.codePoints.size(), (bytes.size() - 4) / 10 * 4);
    EXPECT_EQ(o.error, "big: invalid UTF-8 at byte " + std::to_string(bytes.size() - 1));
    ::close(fd);
    ::unlink(path);
}

}  // namespace
}  // namespace tallix::scan
