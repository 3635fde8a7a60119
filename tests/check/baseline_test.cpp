// The baseline reader: the check's JSON and SARIF outputs read back, which
// findings they cover (by file, code point, class and line hash, each once),
// and the documents it refuses, with what is wrong.
#include "check/baseline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallix::check {
namespace {

// Builds a finding from just the fields these tests match on; the file is passed to take()
// separately. A call without a hash leaves it at 0.
Finding found(CodePoint cp, Class cls, std::uint64_t lineHash = 0) {
    Finding f;
    f.cp = cp;
    f.cls = cls;
    f.lineHash = lineHash;
    return f;
}

// Entries are used up as they match, so the order of the take() calls below matters: each
// expectation depends on what the earlier ones consumed.
TEST(Baseline, JsonFindingsCoverEachOneFinding) {
    const Result<Baseline> b = Baseline::parse(
        R"({"findings":[{"file":"a.c","line":2,"column":4,"byte":11,"cp":"U+202E","name":"RIGHT-TO-LEFT OVERRIDE",)"
        R"("class":"bidi","reason":""},{"file":"a.c","cp":"U+200B","class":"invisible"},)"
        R"({"file":"a.c","cp":"U+200B","class":"invisible"},)"
        R"({"file":"b.c","cp":"U+0430","class":"confusable","line_hash":"00000000000000ff"}],"counts":{},"files":2})");
    ASSERT_TRUE(b) << b.error().text();
    // take() changes the baseline, so it needs a copy that is not const.
    Baseline base = *b;
    EXPECT_FALSE(base.sarif());
    // The two identical U+200B entries are counted separately rather than merged, which is what
    // lets them cover two findings later.
    EXPECT_EQ(base.size(), 4u);
    // Another file, code point or class is new.
    EXPECT_FALSE(base.take("b.c", found(0x202E, Class::Bidi)));
    EXPECT_FALSE(base.take("a.c", found(0x202D, Class::Bidi)));
    // These three misses consume nothing: the U+202E entry is still there for the next call.
    EXPECT_FALSE(base.take("a.c", found(0x202E, Class::Invisible)));
    // Without a line hash in the baseline, any line matches; twice covers two.
    EXPECT_TRUE(base.take("a.c", found(0x202E, Class::Bidi, 7)));
    EXPECT_FALSE(base.take("a.c", found(0x202E, Class::Bidi, 7)));
    EXPECT_TRUE(base.take("a.c", found(0x200B, Class::Invisible, 1)));
    EXPECT_TRUE(base.take("a.c", found(0x200B, Class::Invisible, 2)));
    // Both U+200B entries are spent by now, so a third finding is new whatever its hash.
    EXPECT_FALSE(base.take("a.c", found(0x200B, Class::Invisible, 3)));
    // With one, only that line's text.
    EXPECT_FALSE(base.take("b.c", found(0x0430, Class::Confusable, 0xfe)));
    // The miss with 0xfe left the entry in place, so the matching hash 0xff still finds it, once.
    EXPECT_TRUE(base.take("b.c", found(0x0430, Class::Confusable, 0xff)));
    EXPECT_FALSE(base.take("b.c", found(0x0430, Class::Confusable, 0xff)));
}

// For SARIF the class comes from the rule id, the code point from the start of the message text,
// and the file from the location's URI. The first result has no fingerprint and so fits any line;
// the second is tied to its line hash.
TEST(Baseline, SarifResultsByUri) {
    const Result<Baseline> b = Baseline::parse(
        R"({"version":"2.1.0","runs":[{"tool":{"driver":{"name":"tallix"}},"results":[)"
        R"({"ruleId":"invisible","ruleIndex":1,"message":{"text":"U+200B ZERO WIDTH SPACE"},"locations":[)"
        R"({"physicalLocation":{"artifactLocation":{"uri":"a%20b.c"},"region":{"startLine":1}}}]},)"
        R"({"ruleId":"bidi","message":{"text":"U+10FFFD <private-use>, x"},"locations":[)"
        R"({"physicalLocation":{"artifactLocation":{"uri":"file:///abs/x.c"}}}],)"
        R"("partialFingerprints":{"lineHash/v1":"0123456789abcdef"}}]}]})");
    ASSERT_TRUE(b) << b.error().text();
    Baseline base = *b;
    EXPECT_TRUE(base.sarif());
    EXPECT_FALSE(base.take("a%20b.c", found(0x200B, Class::Invisible)));
    // The URI is percent-decoded, so a%20b.c covers the path "a b.c" and not its encoded spelling.
    EXPECT_TRUE(base.take("a b.c", found(0x200B, Class::Invisible)));
    EXPECT_FALSE(base.take("/abs/x.c", found(0x10FFFD, Class::Bidi, 1)));
    EXPECT_TRUE(base.take("/abs/x.c", found(0x10FFFD, Class::Bidi, 0x0123456789abcdef)));
}

// An empty array is a valid baseline that covers nothing, unlike a missing one, which the next
// test expects to be refused.
TEST(Baseline, EmptyDocumentsOfEitherForm) {
    for (const char* doc : {R"({"findings":[]})", R"({"runs":[{"results":[]}]})", R"({"runs":[]})"}) {
        const Result<Baseline> b = Baseline::parse(doc);
        ASSERT_TRUE(b) << doc;
        EXPECT_EQ(b->size(), 0u);
    }
}

TEST(Baseline, RefusesWhatIsNotACheckOutput) {
    // Each expected text is only a prefix of the error, so details may follow it. The first
    // finding lacks a class and also has a bad code point, and the missing string is reported
    // first. U+20 has too few digits, while U+0020 gets past that check; U+110000 is one past the
    // last code point, U+10FFFF.
    const std::pair<std::string, std::string> cases[] = {
        {"", "not JSON: "},
        {"[]", "not the JSON or SARIF output of a check"},
        {R"({"files":1})", "not the JSON or SARIF output of a check: no \"findings\" or \"runs\""},
        {R"({"findings":{}})", "findings: not an array"},
        {R"({"findings":[{"file":"a","cp":"U+20"}]})", "findings[0]: needs the strings \"file\", \"cp\" and \"class\""},
        {R"({"findings":[{"file":"a","cp":"U+20","class":"bidi"}]})", "findings[0]: \"cp\" is not a code point: U+20"},
        {R"({"findings":[{"file":"a","cp":"U+110000","class":"bidi"}]})", "findings[0]: \"cp\" is not a code point"},
        {R"({"findings":[{"file":"a","cp":"U+0020","class":"spaces?"}]})",
         "findings[0]: \"class\" is not a class: spaces?"},
        {R"({"findings":[{"file":"a","cp":"U+0020","class":"bidi","line_hash":"12"}]})",
         "findings[0]: \"line_hash\" is not sixteen hexadecimal digits"},
        {R"({"runs":{}})", "runs: not an array"},
        {R"({"runs":[{}]})", "runs[0]: no \"results\" array"},
        {R"({"runs":[{"results":[{"ruleId":"bidi","message":{"text":"U+202E X"}}]}]})",
         "runs[0].results[0]: needs \"ruleId\", \"message\".\"text\" and a location's \"uri\""},
        {R"({"runs":[{"results":[{"ruleId":"bidi","message":{"text":"RLO"},"locations":[{"physicalLocation":)"
         R"({"artifactLocation":{"uri":"a"}}}]}]}]})",
         "runs[0].results[0]: the message does not start with a code point"},
    };
    for (const auto& [doc, what] : cases) {
        const Result<Baseline> b = Baseline::parse(doc);
        // Stops the test if a document is accepted, since the next line reads the error, which
        // only a failed result holds.
        ASSERT_FALSE(b) << doc;
        EXPECT_TRUE(b.error().text().starts_with(what)) << doc << "\n" << b.error().text();
    }
}

}  // namespace
}  // namespace tallix::check
