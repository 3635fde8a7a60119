// The pieces of the reports: bars and section layout, the
// encoding summary, and the proof that counting distinct code points with
// weights gives exactly what observing every code point in order gives.
#include <gtest/gtest.h>

#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "report/record.hpp"
#include "report/results.hpp"
#include "report/text.hpp"
#include "scan/counts.hpp"
#include "text/writer.hpp"
#include "ucd/age.hpp"
#include "ucd/binprop.hpp"
#include "ucd/emoji.hpp"
#include "ucd/norm.hpp"
#include "ucd/registry.hpp"

namespace tallix::report {
namespace {

// Captures what a Writer writes, through a pipe drained on flush.
class Capture {
public:
    // The writer gets the write end of the pipe while this class keeps both descriptor numbers,
    // since text() has to close the write end itself before it can read to the end.
    Capture() {
        int fds[2];
        if (::pipe(fds) != 0) std::abort();
        read_ = fds[0];
        writer_ = std::make_unique<text::Writer>(fds[1], "/dev/stdout");
        fd_ = fds[1];
    }
    // The writer goes first, so it is gone before the descriptor it was built on is closed. After
    // text() has run, fd_ is -1 and closing it merely fails.
    ~Capture() {
        writer_.reset();
        ::close(fd_);
        ::close(read_);
    }
    text::Writer& out() { return *writer_; }
    // Everything written so far (small outputs only: the pipe must hold it).
    std::string text() {
        (void)writer_->flush();
        // The order is flush, close the write end, then read. read() returns 0 only when no write
        // descriptor is open any more, so reading before the close would block forever. This also
        // means text() is called once per Capture, after the last write.
        std::string s;
        char buf[65536];
        ::close(fd_);
        // Forgetting the number keeps the destructor from closing it a second time, when it might
        // already belong to another descriptor.
        fd_ = -1;
        ssize_t n;
        while ((n = ::read(read_, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
        return s;
    }

private:
    std::unique_ptr<text::Writer> writer_;
    int read_ = -1;
    // The write end of the pipe, or -1 once text() has closed it.
    int fd_ = -1;
};

// The expected bar: one full block character per cell, and the empty string for 0 cells, which is
// what the cases without a bar compare against.
std::string bar(int cells) {
    std::string s;
    for (int i = 0; i < cells; ++i) s += "\u2588";
    return s;
}

TEST(HorizontalBar, ShareOfTheWidthRoundedHalfUp) {
    struct Case {
        std::int64_t count, greatest, width;
        int cells;
    };
    // The expected cells are count * width / greatest, rounded: 1 * 50 / 3 = 16.67 gives 17, 2 *
    // 50 / 3 = 33.33 gives 33, and the exact half 1 * 53 / 2 = 26.5 goes up to 27. A greatest or a
    // width of 0 gives an empty bar. For the 2^62 rows, the plain product count * width would not
    // fit in 64 bits.
    const Case cases[] = {
        {1, 3, 50, 17},
        {2, 3, 50, 33},
        {3, 3, 50, 50},
        {1, 2, 53, 27},
        {2, 2, 53, 53},
        {1, 1000000, 50, 1},  // a tiny share still shows one cell
        {0, 3, 50, 0},        // nothing counted, no bar
        {1, 0, 50, 0},
        {1, 1, 0, 0},
        {std::int64_t{1} << 62, std::int64_t{1} << 62, 70, 70},  // no overflow on huge counts
        {std::int64_t{1} << 61, std::int64_t{1} << 62, 70, 35},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(horizontalBar(c.count, c.greatest, c.width), bar(c.cells))
            << c.count << "/" << c.greatest << " at " << c.width;
    }
}

TEST(NamedHistogram, LayoutAndNarrowTerminals) {
    const std::vector<HistRow> rows = {{"Lu", "Uppercase_Letter", 2}, {"Zz", "", 1}};
    {
        Capture cap;
        // At 80 columns the bar gets 53: the first row spends 24 on indent, label, long name and
        // gaps, and 3 on the gap and the count. The second row has half the count, 26.5 cells, and
        // shows 27.
        writeNamedHistogram(cap.out(), "Categories:", rows, [] { return 80; });
        // The long width covers all rows; a row without a long name takes the short form.
        EXPECT_EQ(cap.text(),
                  "Categories:\n"
                  "  Lu  Uppercase_Letter  " +
                      bar(53) +
                      "  2\n"
                      "  Zz  " +
                      bar(27) + "  1\n");
    }
    {
        Capture cap;
        // Ten columns are fewer than the text of the first row alone needs. The text is still
        // written whole and each row keeps a bar of one cell.
        writeNamedHistogram(cap.out(), "T:", rows, [] { return 10; });
        EXPECT_EQ(cap.text(), "T:\n  Lu  Uppercase_Letter  " + bar(1) + "  2\n  Zz  " + bar(1) + "  1\n");
    }
    {
        Capture cap;
        // Without rows not even the title is written.
        writeNamedHistogram(cap.out(), "Empty:", {}, [] { return 80; });
        EXPECT_EQ(cap.text(), "");
    }
}

// Labels are aligned right to the widest one printed, here the ten letters of "Unassigned" and
// "Normalized", so the eight of "Encoding" get two spaces. The age is left unset and has no line,
// while an assigned count of 0 still has one, shown against the total.
TEST(AggregateText, SummaryWidthFollowsThePrintedLabels) {
    AggregateResult doc;
    doc.encoding = "UTF-16LE";
    doc.assigned = 0;
    doc.unassigned = 2;
    doc.chars = 2;
    doc.normalized = "all";
    Capture cap;
    ASSERT_TRUE(writeAggregateTabular(cap.out(), doc, [] { return 80; }));
    EXPECT_EQ(cap.text(),
              "  Encoding: UTF-16LE\n"
              "  Assigned: 0/2\n"
              "Unassigned: 2\n"
              "Normalized: all\n");
}

TEST(EncodingSummary, SharedLabelOrMapByName) {
    auto source = [](std::string name, std::string_view enc) {
        report::InputSource s;
        s.name = std::move(name);
        // The result is unwrapped twice without a check, so the tests may pass only encoding names
        // the parser accepts.
        s.encoding = **scan::parseEncoding(enc);
        return s;
    };
    std::vector<report::InputSource> none;
    EXPECT_EQ(encodingSummary(none).first, "");
    EXPECT_FALSE(encodingSummary(none).second);

    std::vector<report::InputSource> same;
    same.push_back(source("a", "UTF-8"));
    same.push_back(source("b", "UTF-8"));
    EXPECT_EQ(encodingSummary(same).first, "UTF-8");
    EXPECT_FALSE(encodingSummary(same).second);

    std::vector<report::InputSource> mixed;
    mixed.push_back(source("-", "UTF-8"));
    mixed.push_back(source("b", "UTF-16LE"));
    mixed.push_back(source("-", "UTF-32BE"));  // the later input under one name wins
    // Differing encodings leave the shared label empty and fill the map instead. Three inputs give
    // two entries, because "-" occurs twice.
    auto [enc, map] = encodingSummary(mixed);
    EXPECT_EQ(enc, "");
    ASSERT_TRUE(map);
    EXPECT_EQ(*map, (TextMap{{"-", "UTF-32BE"}, {"b", "UTF-16LE"}}));
}

// The code points go in out of order and must come out ascending. U+0041 is added once with the
// default weight 1 and once with 5 * 2^32, so its count needs more than 32 bits; the total is that
// weight plus the four single additions.
TEST(Counts, ForEachAscendsAndCountsDoNotWrap) {
    scan::CodePointCounts counts;
    counts.add(0x1F600);
    counts.add(0x41);
    counts.add(0x80);
    counts.add(0x41, std::uint64_t{5} << 32);
    counts.add(0x10FFFF);
    std::vector<std::pair<CodePoint, std::uint64_t>> seen;
    counts.forEach([&](CodePoint c, std::uint64_t n) { seen.emplace_back(c, n); });
    const std::vector<std::pair<CodePoint, std::uint64_t>> want = {
        {0x41, (std::uint64_t{5} << 32) + 1}, {0x80, 1}, {0x1F600, 1}, {0x10FFFF, 1}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(counts.total(), (std::uint64_t{5} << 32) + 4);
}

// Everything the aggregate reports, computed the plain way: each code point
// observed once, in input order.
AggregateResult inOrder(const std::vector<CodePoint>& cps) {
    AggregateResult out;
    ucd::age::Tracker max;
    std::vector<ucd::PropertyHistogram> histograms;
    for (const ucd::Property& p : ucd::properties()) {
        // Only counted properties get a histogram; the slots of the others stay as they are in a
        // fresh result, and the comparison later expects the same of buildAggregate.
        if (p.counted()) histograms.emplace_back(p);
    }
    ucd::norm::Summary norm;
    for (CodePoint c : cps) {
        max.observe(c);
        for (ucd::PropertyHistogram& h : histograms) h.observe(c);
        norm.observe(c);
    }
    // Each code point is tallied as either assigned or unassigned, so the sum must equal the
    // number observed.
    out.chars = max.assigned() + max.unassigned();
    out.assigned = max.assigned();
    out.unassigned = max.unassigned();
    out.age = std::string(max.version());
    for (const ucd::PropertyHistogram& h : histograms) out.histograms[ucd::indexOf(h.property().id)] = h.map();
    out.normalized = norm.label();
    // The normalization map is optional; when there is none, out.norm stays unset.
    if (auto m = norm.map()) out.norm = TextMap(m->begin(), m->end());
    return out;
}

TEST(Aggregate, WeightedCountsEqualObservingInOrder) {
    // A fixed seed repeats the same texts on every run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    // Code points from everywhere: ASCII, assigned, reserved, emoji, marks,
    // noncharacters, the last plane, repeated often.
    const std::vector<CodePoint> pool = {0x41,   0x62,    0x20,   0x09,     0xE9,    0x300,   0x340,
                                         0x378,  0x4E00,  0xAC00, 0xFFFE,   0x1F44D, 0x1F3FB, 0x1F1E6,
                                         0x200D, 0x2A6E0, 0xE000, 0x10FFFF, 0x660,   0xBC};
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<CodePoint> cps;
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
        std::uniform_int_distribution<CodePoint> any(0, 0x10FFFF);
        // Trial 0 has no code points and covers empty input; the last trial has 19 * 37 = 703.
        const int n = trial * 37;
        for (int i = 0; i < n; ++i) {
            // Every fifth code point comes from the whole code space, the others from the 20 of
            // the pool. The longer texts therefore repeat code points, which gives the weights
            // above 1 that this test is about.
            CodePoint c = (i % 5 == 4) ? any(rng) : pool[pick(rng)];
            if (c >= 0xD800 && c <= 0xDFFF) c = 0x41;  // decoders never deliver surrogates
            cps.push_back(c);
        }
        report::RunInputs inputs;
        report::InputSource src;
        src.name = "-";
        src.encoding = scan::Encoding::Utf8;
        // The source's own total is set by hand and has to agree with what is added to
        // inputs.counts below.
        src.codePointCount = cps.size();
        inputs.sources.push_back(std::move(src));
        // From here on the order of the input is lost: buildAggregate sees only code points with
        // their weights, while inOrder gets the sequence itself.
        for (CodePoint c : cps) inputs.counts.add(c);

        const ucd::age::Tracker max = trackAges(inputs.counts);
        const AggregateResult got = buildAggregate(inputs, max);
        const AggregateResult want = inOrder(cps);
        EXPECT_EQ(got.chars, want.chars);
        // For empty input buildAggregate leaves the assigned count unset, whereas inOrder sets it
        // to 0, so the remaining fields are not compared.
        if (cps.empty()) {
            EXPECT_FALSE(got.assigned);
            continue;
        }
        EXPECT_EQ(got.assigned, want.assigned);
        EXPECT_EQ(got.unassigned, want.unassigned);
        EXPECT_EQ(got.age, want.age);
        // All properties are compared, not just the counted ones, so a histogram filled in for an
        // uncounted property fails too.
        for (const ucd::Property& p : ucd::properties()) {
            EXPECT_EQ(got.histograms[ucd::indexOf(p.id)], want.histograms[ucd::indexOf(p.id)]) << p.name;
        }
        EXPECT_EQ(got.normalized, want.normalized);
        EXPECT_EQ(got.norm, want.norm);
    }
}

TEST(Aggregate, OmissionRules) {
    report::RunInputs inputs;
    report::InputSource empty;
    empty.name = "-";
    empty.encoding = scan::Encoding::Utf8;
    inputs.sources.push_back(std::move(empty));
    const ucd::age::Tracker none = trackAges(inputs.counts);
    // With nothing counted, the assigned and unassigned counts are absent rather than 0, and the
    // encoding is left empty although the source has one.
    const AggregateResult doc = buildAggregate(inputs, none);
    EXPECT_EQ(doc.chars, 0);
    EXPECT_FALSE(doc.assigned);
    EXPECT_FALSE(doc.unassigned);
    EXPECT_EQ(doc.encoding, "");
    EXPECT_FALSE(doc.histograms[ucd::indexOf(ucd::PropertyId::Age)]);

    // Only unassigned code points: no age, the age histogram absent, but a
    // category counted and Assigned present at 0.
    inputs.counts.add(0x378);
    // The source total has to follow the addition to the counts, and the ages are tracked anew
    // because the earlier tracker was made from empty counts.
    inputs.sources[0].codePointCount = 1;
    const ucd::age::Tracker one = trackAges(inputs.counts);
    const AggregateResult unassigned = buildAggregate(inputs, one);
    EXPECT_EQ(unassigned.assigned, 0);
    EXPECT_EQ(unassigned.unassigned, 1);
    EXPECT_EQ(unassigned.age, "");
    EXPECT_FALSE(unassigned.histograms[ucd::indexOf(ucd::PropertyId::Age)]);
    EXPECT_EQ(unassigned.histograms[ucd::indexOf(ucd::PropertyId::Category)], (ucd::Counts{{"Cn", 1}}));
}

TEST(Record, FieldsOfTellingCodePoints) {
    struct Case {
        CodePoint c;
        std::string cp, ch;
        std::string_view age;
        std::string name;
    };
    // The character itself is expected empty for controls, the no-break space, U+FFFD, and
    // unassigned or private use code points, but the plain space is kept. ASCII has its own age
    // label instead of a version number. The last row lies one past the end of the code space: it
    // is still formatted as U+110000 but has no age or name.
    const Case cases[] = {
        {0x41, "U+0041", "A", "ASCII", "LATIN CAPITAL LETTER A"},
        {0x7F, "U+007F", "", "ASCII", "DELETE"},
        {0x80, "U+0080", "", "1.1", "PADDING CHARACTER"},
        {0x20, "U+0020", " ", "ASCII", "SPACE"},
        {0xA0, "U+00A0", "", "1.1", "NO-BREAK SPACE"},
        {0xFFFD, "U+FFFD", "", "1.1", "REPLACEMENT CHARACTER"},
        {0x378, "U+0378", "", "", ""},
        {0xE000, "U+E000", "", "1.1", ""},
        {0x1F600, "U+1F600", "\xF0\x9F\x98\x80", "6.1", "GRINNING FACE"},
        {0x10FFFF, "U+10FFFF", "", "2.0", ""},
        {0x110000, "U+110000", "", "", ""},
    };
    for (const Case& c : cases) {
        CharRecord r;
        r.fill(c.c);
        EXPECT_EQ(r.cp(), c.cp);
        EXPECT_EQ(r.character(), c.ch) << c.cp;
        EXPECT_EQ(r.text(ucd::property(ucd::PropertyId::Age)), c.age) << c.cp;
        EXPECT_EQ(r.text(ucd::property(ucd::PropertyId::Name)), c.name) << c.cp;
    }
    // Outside the code space, no property has a value.
    CharRecord outside;
    outside.fill(0x110000);
    for (const ucd::Property& p : ucd::properties()) {
        // Only properties with a value per character can be asked of a record, so the others are
        // skipped.
        if (!p.perCharacter()) continue;
        EXPECT_EQ(outside.text(p), "") << p.name;
        EXPECT_EQ(outside.set(p), 0u) << p.name;
    }
}

}  // namespace
}  // namespace tallix::report
