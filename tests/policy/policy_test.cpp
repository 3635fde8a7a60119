// The policy file: good files and what they set, bad files and their exact
// messages, the globs, and what the policy says of input names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/classes.hpp"
#include "policy/glob.hpp"
#include "policy/policy.hpp"

namespace tallix::policy {
namespace {

using check::AllowRange;
using check::bit;
using check::Class;

bool sameRanges(const std::vector<AllowRange>& a, const std::vector<AllowRange>& b) {
    // Must come before the loop, which indexes b with positions of a and would run past the end of
    // a shorter b.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].lo != b[i].lo || a[i].hi != b[i].hi) return false;
    }
    return true;
}

TEST(Policy, GoodFiles) {
    {
        // An empty file is a valid policy, not an error, and leaves each setting unset. The ASSERT
        // leaves the test before p is dereferenced without a value.
        const Result<Policy> p = parsePolicy("", ".tallix.toml");
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->classes);
        EXPECT_EQ(p->scripts, "");
        EXPECT_TRUE(p->allow.empty() && p->allowPaths.empty() && p->exclude.empty());
    }
    // The literals join into one TOML text. The plain keys have to stand before [allow-paths],
    // since TOML gives every key after a table header to that table. Characters beyond ASCII sit
    // in comments and in a quoted key, where they must be accepted.
    const Result<Policy> p = parsePolicy(
        "# a policy, caf\xC3\xA9 \xE3\x80\x81\n"
        "classes = \"bidi,nonascii\"\n"
        "scripts = \"moderately\"\n"
        "allow = [\"U+00A0\", \"U+2000..U+200A\", \"202f-202F\"]\n"
        "exclude = [\"fuzz/corpus/**\", \"*.png\"]\n"
        "[allow-paths]\n"
        "\"docs/**\" = [\"U+3000\"]\n"
        "\"*.md\" = []\n"
        "'docs/\xE3\x81\x82/**' = [] # \xE3\x81\x82\n",
        ".tallix.toml");
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_EQ(p->classes, bit(Class::Bidi) | bit(Class::Nonascii));
    EXPECT_EQ(p->scripts, "moderately");
    // A single code point becomes a range with lo equal to hi. The last item, "202f-202F", shows
    // that the U+ may be left out, that hex digits may be of either case and that '-' separates
    // the ends as ".." does.
    EXPECT_TRUE(sameRanges(p->allow, {{0xA0, 0xA0}, {0x2000, 0x200A}, {0x202F, 0x202F}}));
    EXPECT_EQ(p->exclude, (std::vector<std::string>{"fuzz/corpus/**", "*.png"}));
    // ASSERT, since the lines below index the vector. The count also covers the third key, the one
    // beyond ASCII, whose entry is not looked at further.
    ASSERT_EQ(p->allowPaths.size(), 3u);
    // Keys of a table come in their sorted order.
    EXPECT_EQ(p->allowPaths[0].glob, "*.md");
    // An empty array still makes an entry for its glob, with no ranges in it.
    EXPECT_TRUE(p->allowPaths[0].allow.empty());
    EXPECT_EQ(p->allowPaths[1].glob, "docs/**");
    EXPECT_TRUE(sameRanges(p->allowPaths[1].allow, {{0x3000, 0x3000}}));
    // Each level is kept just as written. The text ends without a line feed, so the last line must
    // parse without one too.
    for (const std::string_view level : kScriptLevels) {
        const Result<Policy> q = parsePolicy("scripts = \"" + std::string(level) + "\"", "p.toml");
        ASSERT_TRUE(q);
        EXPECT_EQ(q->scripts, level);
    }
}

TEST(Policy, BadFilesNameTheFileLineAndKey) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        {"allow = [\"U+00A0\",\n  \"U+ZZ\"]\n", "p.toml:2: key \"allow\": \"U+ZZ\" is not a code point or range"},
        {"allow = \"U+00A0\"\n", "p.toml:1: key \"allow\": expected an array of strings"},
        {"allow = [160]\n", "p.toml:1: key \"allow\": expected an array of strings"},
        {"allow = [\"U+200A..U+2000\"]\n", "p.toml:1: key \"allow\": \"U+200A..U+2000\" is not a code point or range"},
        {"allow = [\"U+110000\"]\n", "p.toml:1: key \"allow\": \"U+110000\" is not a code point or range"},
        {"\nclasses = \"bidi,foo\"\n", "p.toml:2: key \"classes\": unknown class `foo'"},
        {"classes = [\"bidi\"]\n", "p.toml:1: key \"classes\": expected a string"},
        {"scripts = \"loose\"\n", "p.toml:1: key \"scripts\": \"loose\" is not highly, moderately, single or ascii"},
        {"exclude = [\"/abs/**\"]\n",
         "p.toml:1: key \"exclude\": \"/abs/**\" is not a path relative to the policy file's folder"},
        {"exclude = [\"\"]\n", "p.toml:1: key \"exclude\": \"\" is not a path relative to the policy file's folder"},
        {"allow-paths = 1\n", "p.toml:1: key \"allow-paths\": expected a table of path globs"},
        {"[allow-paths]\n\"docs/**\" = [\"nbsp\"]\n",
         "p.toml:2: key \"allow-paths.docs/**\": \"nbsp\" is not a code point or range"},
        {"[allow-paths]\n\"docs/**\" = \"U+00A0\"\n",
         "p.toml:2: key \"allow-paths.docs/**\": expected an array of strings"},
        {"scripts = \"highly\"\ncolour = \"red\"\n", "p.toml:2: unknown key \"colour\""},
        {"[check]\nclasses = \"bidi\"\n", "p.toml:1: unknown key \"check\""},
        // The first error by line, whatever the order of the keys.
        {"scripts = \"x\"\nallow = [\"y\"]\n",
         "p.toml:1: key \"scripts\": \"x\" is not highly, moderately, single or ascii"},
        {"allow = [\"y\"]\nscripts = \"x\"\n", "p.toml:1: key \"allow\": \"y\" is not a code point or range"},
        // Beyond ASCII after a line-ending backslash of a multi-line string.
        {"x = \"\"\"a\\\n\n  \xE2\xBB\xBF\"\"\"\n", "p.toml:3: a character beyond ASCII after a backslash"},
    };
    for (const Case& c : cases) {
        const Result<Policy> p = parsePolicy(c.text, "p.toml");
        ASSERT_FALSE(p) << c.text;
        // The whole message is compared, so a change of its wording has to be made in the table as
        // well.
        EXPECT_EQ(p.error().text(), c.message) << c.text;
    }
    // Not TOML at all: the parser's own words, with the line.
    const std::string_view notToml[] = {"allow = [\n", "a b c\n", "scripts = \"highly\"\nscripts = \"single\"\n",
                                        "x = \"\xFF\"\n"};
    for (const std::string_view text : notToml) {
        const Result<Policy> p = parsePolicy(text, "p.toml");
        ASSERT_FALSE(p) << text;
        // Only the head is checked, as the rest of the message is the TOML parser's wording.
        EXPECT_TRUE(p.error().text().starts_with("p.toml:")) << p.error().text();
    }
    // Characters beyond ASCII outside strings: the reader's words too, on
    // the right line.
    const std::pair<std::string_view, std::string_view> stray[] = {
        {"allow = [\"U+00A0\"]\n\xC3\xA9 = 1\n", "p.toml:2: "},
        {"scripts = \"highly\"\xE3\x80\x81\n", "p.toml:1: "},
        {"x = \"\"\"a\\\xC3\xA9\"\"\"\n", "p.toml:1: "},
        {"x = 1[//\"\xEF\xB1\xBF\"\n", "p.toml:1: "},
    };
    for (const auto& [text, head] : stray) {
        const Result<Policy> p = parsePolicy(text, "p.toml");
        ASSERT_FALSE(p) << text;
        EXPECT_TRUE(p.error().text().starts_with(head)) << p.error().text();
    }
    EXPECT_TRUE(parsePolicy("\nscripts = \"highly\"\nscripts = \"single\"\n", "p.toml")
                    .error()
                    .text()
                    .starts_with("p.toml:3: "));
}

TEST(Glob, Table) {
    struct Case {
        std::string_view pattern;
        std::string_view path;
        bool match;
    };
    const Case cases[] = {
        {"*.png", "a.png", true},
        {"*.png", "img/deep/a.png", true},  // no '/': the last component
        {"*.png", "a.png.txt", false},
        {"docs/**", "docs/a.md", true},
        {"docs/**", "docs/x/y/z.md", true},
        {"docs/**", "src/docs/a.md", false},
        {"docs/*", "docs/a.md", true},
        {"docs/*", "docs/x/a.md", false},
        {"**/corpus/*", "fuzz/corpus/seed", true},
        {"**/corpus/*", "corpus/seed", true},
        {"**/corpus/*", "a/b/corpus/c/seed", false},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/x/y/c", false},
        {"src/?.c", "src/a.c", true},
        {"src/?.c", "src/ab.c", false},
        {"src/?.c", "src/\xC3\xA9.c", true},  // one character, two bytes
        {"?", "/", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*", "", true},
        {"[ab].txt", "[ab].txt", true},  // no classes: '[' stands for itself
        {"[ab].txt", "a.txt", false},
        {"fuzz/corpus/**", "fuzz/corpus", true},  // `**` may stand for no component
        {"**", "anything/at/all", true},
    };
    // EXPECT goes on after a mismatch, so one run shows every failing pair, each named by its
    // pattern and path.
    for (const Case& c : cases) EXPECT_EQ(globMatch(c.pattern, c.path), c.match) << c.pattern << " " << c.path;
}

TEST(Matcher, NamesRelativeToThePolicyFolder) {
    Found found;
    found.folder = "/repo";
    found.policy.exclude = {"fuzz/corpus/**", "*.png"};
    found.policy.allowPaths = {{"docs/**", {{0xA0, 0xA0}}}, {"**/*.md", {{0x202F, 0x202F}}}};
    // The second argument is the folder that input names are relative to, while the globs stay
    // relative to found.folder. The three matchers thus see one policy from its folder, from below
    // it and from outside.
    const Matcher fromRoot(found, "/repo");
    const Matcher fromDocs(found, "/repo/docs");
    const Matcher outside(found, "/elsewhere");
    EXPECT_TRUE(fromRoot.rule("fuzz/corpus/x").excluded);
    EXPECT_TRUE(fromRoot.rule("./fuzz/./corpus/x").excluded);
    EXPECT_TRUE(fromRoot.rule("/repo/fuzz/corpus/x").excluded);
    EXPECT_TRUE(fromRoot.rule("logo.png").excluded);
    EXPECT_FALSE(fromRoot.rule("fuzz/run.sh").excluded);
    EXPECT_FALSE(fromRoot.rule("-").excluded);
    // From /repo/docs the name leads to /repo/fuzz/corpus/x, which is fuzz/corpus/x seen from the
    // policy's folder, and that is what the glob is held against.
    EXPECT_TRUE(fromDocs.rule("../fuzz/corpus/x").excluded);
    EXPECT_TRUE(sameRanges(fromDocs.rule("guide.txt").allow, {{0xA0, 0xA0}}));
    // docs/guide.md falls under both globs and gets the ranges of both, in the order of
    // allowPaths.
    EXPECT_TRUE(sameRanges(fromDocs.rule("guide.md").allow, {{0xA0, 0xA0}, {0x202F, 0x202F}}));
    // The leading `**` may stand for no component, so a file directly in the policy's folder
    // matches too.
    EXPECT_TRUE(sameRanges(fromRoot.rule("README.md").allow, {{0x202F, 0x202F}}));
    EXPECT_TRUE(fromRoot.rule("src/a.c").allow.empty());
    // Inputs outside the folder are under none of its paths.
    EXPECT_FALSE(outside.rule("fuzz/corpus/x").excluded);
    EXPECT_TRUE(outside.rule("docs/a.md").allow.empty());
    // /repo2 begins with the characters of /repo but is another folder, so the folder has to be
    // compared by whole components. Otherwise "*.png" would exclude this file.
    EXPECT_FALSE(fromRoot.rule("../repo2/x.png").excluded);
}

TEST(AllowItem, Forms) {
    EXPECT_TRUE(check::parseAllowItem("U+00A0"));
    EXPECT_TRUE(check::parseAllowItem("a0"));
    EXPECT_TRUE(check::parseAllowItem("U+2000-U+200A"));
    EXPECT_TRUE(check::parseAllowItem("U+2000..U+200A"));
    EXPECT_FALSE(check::parseAllowItem(""));
    // After the ".." a third dot stands where the upper end should begin.
    EXPECT_FALSE(check::parseAllowItem("U+2000..."));
    EXPECT_FALSE(check::parseAllowItem("U+2000.U+200A"));
    // The word starts with 'c', a hex digit, so the item must be read to its end: stopping at the
    // first other letter would accept it as U+000C.
    EXPECT_FALSE(check::parseAllowItem("confusable"));
}

}  // namespace
}  // namespace tallix::policy
