/*
 * Checks the option part of the manual page and the completion scripts for bash, zsh and fish by
 * searching them for exact fragments. The real option table is run through the page first, so an
 * option added there must show up in it. A small table of made-up options then takes the value
 * forms through the page and all three shells.
 */
#include "app/docs.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tallix::app {
namespace {

TEST(RoffEscape, RunningText) {
    // A leading dot or single quote would make roff read the line as a request, so it gets \& in
    // front, also after a line break inside the text. In --per-file the inner hyphen is escaped
    // too, as the word began with one, while UTF-8 keeps its plain hyphen.
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"UTF-8 and UTF-16LE", "UTF-8 and UTF-16LE"},  // a hyphen inside a word stays one
        {"use --json or -h", "use \\-\\-json or \\-h"},
        {"(--check)", "(\\-\\-check)"},
        {"use --per-file or -k", "use \\-\\-per\\-file or \\-k"},
        {"NUL-separated names (- for stdin)", "NUL-separated names (\\- for stdin)"},
        {".starts with a dot", "\\&.starts with a dot"},
        {"'quoted", "\\&'quoted"},
        {"one\n.two", "one\n\\&.two"},
        {"a\\b", "a\\eb"},
        {"end \xE2\x80\xA6", "end \\[u2026]"},
        {"bad \xFF byte", "bad \\[uFFFD] byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(roffEscape(c.in), c.out) << c.in;
}

TEST(ManOptions, EveryOptionOfTheTable) {
    const std::string page = manOptions();
    for (const OptionDef& d : kOptionTable) {
        // An option may have a letter and no name, as -? does, or a name and no letter, so each is
        // looked for on its own.
        if (!d.name.empty()) {
            EXPECT_NE(page.find("\\fB" + roffEscape("--" + std::string(d.name))), std::string::npos) << d.name;
        }
        if (d.letter != '\0') {
            EXPECT_NE(page.find(std::string("\\fB\\-") + d.letter), std::string::npos) << d.letter;
        }
    }
    // Position 0 means that nothing may come before the section heading.
    EXPECT_EQ(page.find(".SS \"Application Options\"\n"), 0u);
    EXPECT_NE(page.find(".TP\n\\fB\\-\\-encoding\\fR=\\fINAME\\fR\nInput encoding"), std::string::npos);
    EXPECT_NE(page.find(".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nShow this help message\n"), std::string::npos);
    // The encoding names are in the description already.
    EXPECT_EQ(page.find("Values:"), std::string::npos);
}

// Options of the forms the table can hold beyond today's: an optional list
// value, a fixed set, a file, a letter with a value.
constexpr std::array<std::string_view, 3> kSizes{"small", "medium", "large"};
// The ids are borrowed and Details stands twice; the tests tell the entries apart by name and
// letter.
const std::array<OptionDef, 5> kForms{{
    {OptionId::Details, Group::Application, '\0', "check", "CLASSES", "Report classes", kCheckClassNames, true, true},
    {OptionId::Details, Group::Application, '\0', "size", "S", "Pick a size", kSizes},
    {OptionId::Json, Group::Application, '\0', "files0-from", "F", "Read names from F"},
    {OptionId::Version, Group::Application, 'j', "jobs", "N", "Threads", {}, false, false, ValueHint::None},
    {OptionId::Help, Group::Help, 'h', "help", "", "Show it"},
}};

TEST(ManOptions, ValueForms) {
    const std::string page = manOptions(kForms);
    // Brackets around =CLASSES mark a value that may be left out; size below must have one and so
    // shows none.
    EXPECT_NE(page.find("\\fB\\-\\-check\\fR[=\\fICLASSES\\fR]\nReport classes\nValues: \\fBbidi\\fR, "),
              std::string::npos);
    EXPECT_NE(page.find("\\fB\\-\\-size\\fR=\\fIS\\fR\nPick a size\nValues: \\fBsmall\\fR, \\fBmedium\\fR, "
                        "\\fBlarge\\fR.\n"),
              std::string::npos);
    EXPECT_NE(page.find("\\fB\\-j\\fR, \\fB\\-\\-jobs\\fR=\\fIN\\fR\nThreads\n"), std::string::npos);
    EXPECT_NE(page.find(".SS \"Help Options\"\n.TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"), std::string::npos);
}

TEST(Completions, ValueForms) {
    const std::string bash = bashCompletion("tallix", kForms);
    // An optional value puts both --check and --check= on the list, while a required one gives the
    // form with = alone. Letters stand without =.
    EXPECT_NE(bash.find("compgen -W '--check --check= --size= --files0-from= -j --jobs= -h --help'"),
              std::string::npos);
    // The None hint makes the branch return with nothing offered, whereas files0-from completes
    // file names.
    EXPECT_NE(bash.find("        '-j'|--jobs)\n            return\n"), std::string::npos);
    EXPECT_NE(bash.find("        --files0-from)\n            _filedir\n"), std::string::npos);
    EXPECT_NE(bash.find("complete -F _tallix tallix\n"), std::string::npos);

    const std::string zsh = zshCompletion("tallix", kForms);
    EXPECT_EQ(zsh.find("#compdef tallix\n"), 0u);
    // In zsh's _arguments, =- means that the value must follow in the same word, which suits an
    // optional one.
    EXPECT_NE(zsh.find("'--check=-[Report classes]:CLASSES:_sequence compadd - bidi invisible"), std::string::npos);
    EXPECT_NE(zsh.find("'--size=[Pick a size]:S:(small medium large)'"), std::string::npos);
    EXPECT_NE(zsh.find("'--files0-from=[Read names from F]:F:_files'"), std::string::npos);
    // The list in parentheses stops zsh from offering one spelling once the other has been typed.
    EXPECT_NE(zsh.find("'(-j --jobs)'{'-j+','--jobs='}'[Threads]:N: '"), std::string::npos);

    const std::string fish = fishCompletion("tallix", kForms);
    // In fish, -x requires a value and turns file names off; -r -F below requires one and keeps
    // them.
    EXPECT_NE(fish.find("complete -c 'tallix' -l 'size' -x -a 'small medium large' -d 'Pick a size'\n"),
              std::string::npos);
    EXPECT_NE(fish.find("-l 'check' -f -a '(__fish_complete_list , \"string split , bidi,invisible,"),
              std::string::npos);
    EXPECT_NE(fish.find("complete -c 'tallix' -l 'files0-from' -r -F -d 'Read names from F'\n"), std::string::npos);
    EXPECT_NE(fish.find("complete -c 'tallix' -s 'j' -l 'jobs' -x -d 'Threads'\n"), std::string::npos);
}

TEST(Completions, QuotesDescriptions) {
    // The description holds the characters with a meaning to the shells: zsh must close and reopen
    // its quotes around the apostrophe and escape brackets and colon, fish needs just the
    // apostrophe and the backslash escaped.
    const std::array<OptionDef, 1> odd{{
        {OptionId::Json, Group::Application, '\0', "json", "", "It's [x]: a\\b"},
    }};
    EXPECT_NE(zshCompletion("tallix", odd).find("'--json[It'\\''s \\[x\\]\\: a\\\\b]'"), std::string::npos);
    EXPECT_NE(fishCompletion("tallix", odd).find("-d 'It\\'s [x]: a\\\\b'"), std::string::npos);
}

}  // namespace
}  // namespace tallix::app
