// The rendered man page and completion scripts in the shells and formatters
// that read them: bash with Debian's bash-completion, zsh -n, fish -n,
// groff -ww. Each test skips with a message when its program is missing
// (the set-up test installs them where apt-get can).
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/docs.hpp"
#include "e2e/files.hpp"
#include "version/version.hpp"

#ifndef TALLIX_BUILD_DIR
#error "TALLIX_BUILD_DIR must name the build folder"
#endif

namespace tallix::app {
namespace {

// Feeds the completion scripts and the man page to the real bash, zsh, fish and groff, and
// compares what these print with what a user should see. Each program is started through
// runCommand, which mixes errors into the captured output, so a stray message fails a comparison
// just as a wrong candidate does. The inputs come from two places: the files rendered into the
// build folder, and scripts generated on the spot from kForms. For bash and fish the printed lines
// are split into candidates and compared in order.
const std::string kDocDir = std::string(TALLIX_BUILD_DIR) + "/doc";
constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

struct Ran {
    // Stays -1 when the command could not be started, and is -1 too when it did not exit normally,
    // so a check for 0 fails in both cases.
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs a shell command line and captures what it prints.
Ran runCommand(const std::string& command) {
    Ran r;
    // The redirection is appended to the text, so in a list of commands it would cover only the
    // last one.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    // Reached only after fread has seen the end of the output; pclose then waits for the shell and
    // returns its wait status, from which the exit code still has to be taken.
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The name goes into the shell line unquoted, so it must be a plain word.
bool haveProgram(const std::string& name) { return runCommand("command -v " + name + " >/dev/null").status == 0; }

// The candidates bash offers for the last of `words` (the words after the
// program name, split as bash splits them: "=" is a word of its own),
// loading bash-completion and then `script`, in folder `dir`.
std::vector<std::string> bashComplete(const e2e::Files& files, const std::string& script,
                                      const std::vector<std::string>& words) {
    std::string line = "tallix";
    std::string array = "tallix";
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Words around "=" are joined without a space: "--color", "=", "a" give the line "tallix
        // --color=a" but the array (tallix '--color' '=' 'a').
        const bool glue = words[i] == "=" || (i > 0 && words[i - 1] == "=");
        line += (glue ? "" : " ") + words[i];
        // The quotes keep an empty last word as an array element; without them "--jobs", "" would
        // complete "--jobs" itself. A word must not contain a single quote.
        array += " '" + words[i] + "'";
    }
    // Sets the variables bash sets for a completion function, with the cursor at the end of the
    // line, then calls it with the command, the current word and the previous one. compopt is
    // replaced because the builtin reports an error outside a real completion, which would end up
    // among the candidates. The driver lies outside "work", so it is never offered as a file name.
    files.write("driver.bash", "source " + std::string(kBashCompletion) + "\nsource '" + script +
                                   "'\n"
                                   "compopt() { :; }\n"
                                   "cd '" +
                                   files.path("work") + "'\nCOMP_LINE='" + line +
                                   "'\nCOMP_POINT=${#COMP_LINE}\nCOMP_WORDS=(" + array +
                                   ")\nCOMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                                   "_tallix tallix \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                                   "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    // Startup files are left out so that the user's own settings cannot change the candidates.
    const Ran r = runCommand("bash --norc --noprofile '" + files.path("driver.bash") + "'");
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < r.output.size()) {
        const std::size_t end = r.output.find('\n', start);
        out.push_back(r.output.substr(start, end - start));
        // Leaving here matters: npos + 1 wraps to 0 and the loop would start again from the
        // beginning.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // With no candidates printf still prints one empty line, which would otherwise read as a
    // single empty candidate.
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

struct BashCase {
    std::vector<std::string> words;
    std::vector<std::string> expected;
};

void checkBash(const std::string& script, const std::vector<BashCase>& cases) {
    if (!std::filesystem::exists(kBashCompletion)) {
        GTEST_SKIP() << "bash-completion is not installed (" << kBashCompletion << "); apt-get install bash-completion";
    }
    e2e::Files files;
    std::filesystem::create_directory(files.path("work"));
    // Only the names count. They start differently, so "li" can match only list0 and "no" only
    // notes.txt.
    files.write("work/list0", "");
    files.write("work/notes.txt", "");
    for (const BashCase& c : cases) {
        std::string shown;
        for (const auto& w : c.words) shown += w + " ";
        EXPECT_EQ(bashComplete(files, script, c.words), c.expected) << shown;
    }
}

// After "=" the candidates are bare values, since bash treats the value as its own word. In a
// comma list the classes already typed are repeated, as "bidi,co" is replaced whole by
// "bidi,control".
TEST(BashCompletion, TheRenderedScript) {
    checkBash(kDocDir + "/tallix.bash",
              {
                  {{"--enc"}, {"--encoding="}},
                  {{"--encoding", "=", "UTF-1"}, {"UTF-16LE", "UTF-16BE"}},
                  {{"--encoding", "UTF-32"}, {"UTF-32LE", "UTF-32BE"}},
                  {{"--encoding", "=", ""}, {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}},
                  {{"--js"}, {"--json"}},
                  {{"-h"}, {"-h"}},
                  {{"no"}, {"notes.txt"}},
                  {{"--json", "li"}, {"list0"}},
                  {{"--color", "=", "a"}, {"auto", "always"}},
                  {{"--files0-from", "=", "li"}, {"list0"}},
                  {{"--files0-from", "no"}, {"notes.txt"}},
                  {{"--check", "=", "bidi,co"}, {"bidi,confusable", "bidi,control"}},
                  {{"--bin"}, {"--binary="}},
                  {{"--binary", "=", ""}, {"skip", "error"}},
                  {{"--baseline", "=", "no"}, {"notes.txt"}},
              });
}

// Value forms the table can hold beyond today's options.
const std::array<OptionDef, 5> kForms{{
    {OptionId::Details, Group::Application, '\0', "check", "CLASSES", "Report classes", kCheckClassNames, true, true},
    {OptionId::Details, Group::Application, '\0', "color", "WHEN", "When to colour", kColorWhenNames},
    {OptionId::Json, Group::Application, '\0', "files0-from", "F", "Read names from F"},
    {OptionId::Version, Group::Application, 'j', "jobs", "N", "Threads", {}, false, false, ValueHint::None},
    {OptionId::Help, Group::Help, 'h', "help", "", "Show it"},
}};

// "--jobs" and "-j" expect nothing at all, where "--files0-from", which has no such hint, expects
// file names.
TEST(BashCompletion, ValueForms) {
    e2e::Files scripts;
    scripts.write("forms.bash", bashCompletion("tallix", kForms));
    checkBash(scripts.path("forms.bash"),
              {
                  {{"--ch"}, {"--check", "--check="}},
                  {{"--check", "=", "co"}, {"confusable", "control"}},
                  {{"--check", "=", "bidi,in"}, {"bidi,invisible"}},
                  {{"--check", "=", "bidi,control,no"}, {"bidi,control,nonchar", "bidi,control,nonascii"}},
                  {{"--check", "no"}, {"notes.txt"}},  // an optional value only follows '='
                  {{"--color", "=", "a"}, {"auto", "always"}},
                  {{"--files0-from", "=", "li"}, {"list0"}},
                  {{"--jobs", ""}, {}},
                  {{"-j", ""}, {}},
              });
}

void checkSyntax(const std::string& shell, const std::string& script) {
    if (!haveProgram(shell)) GTEST_SKIP() << shell << " is not installed; apt-get install " << shell;
    // With -n the shell parses the script without running it.
    const Ran r = runCommand(shell + " -n '" + script + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    // A message fails the test even when the shell exits with 0.
    EXPECT_EQ(r.output, "");
}

TEST(ZshCompletion, Parses) {
    checkSyntax("zsh", kDocDir + "/_tallix");
    e2e::Files scripts;
    scripts.write("_forms", zshCompletion("tallix", kForms));
    checkSyntax("zsh", scripts.path("_forms"));
}

// The candidates fish offers for the command line `line` (without their
// descriptions), in fish's order.
std::vector<std::string> fishComplete(const std::string& script, const std::string& line) {
    // complete -C prints the candidates for a line without running it. Both arguments sit in
    // double quotes inside single quotes, so neither may contain either kind.
    const Ran r = runCommand("fish --no-config -c 'source \"" + script + "\"; complete -C \"" + line + "\"'");
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < r.output.size()) {
        const std::size_t end = r.output.find('\n', start);
        const std::string entry = r.output.substr(start, end - start);
        // fish puts a tab before the description; without one, find gives npos and the whole entry
        // is kept.
        out.push_back(entry.substr(0, entry.find('\t')));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

TEST(FishCompletion, ParsesAndCompletes) {
    checkSyntax("fish", kDocDir + "/tallix.fish");
    e2e::Files scripts;
    scripts.write("forms.fish", fishCompletion("tallix", kForms));
    checkSyntax("fish", scripts.path("forms.fish"));

    using Lines = std::vector<std::string>;
    EXPECT_EQ(fishComplete(kDocDir + "/tallix.fish", "tallix --enc"), Lines{"--encoding"});
    // Unlike bash, fish returns the whole word with its "--encoding=" part, and here BE comes
    // before LE.
    EXPECT_EQ(fishComplete(kDocDir + "/tallix.fish", "tallix --encoding=UTF-1"),
              (Lines{"--encoding=UTF-16BE", "--encoding=UTF-16LE"}));
    EXPECT_EQ(fishComplete(scripts.path("forms.fish"), "tallix --check=bidi,co"),
              (Lines{"--check=bidi,confusable", "--check=bidi,control"}));
    EXPECT_EQ(fishComplete(scripts.path("forms.fish"), "tallix --color n"), Lines{"never"});
}

TEST(ManPage, RendersWithoutWarnings) {
    if (!haveProgram("groff")) GTEST_SKIP() << "groff is not installed; apt-get install groff-base";
    const std::string page = kDocDir + "/tallix.1";
    // -z drops the formatted page, so anything left in the output is a warning or an error.
    const Ran lint = runCommand("groff -ww -z -man '" + page + "'");
    EXPECT_EQ(lint.status, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
    // Hyphenation is off, and -cbou reaches the terminal driver to leave out bold and underline
    // marks; either could break up a name searched for below.
    const Ran text = runCommand("groff -man -rHY=0 -Tutf8 -P-cbou '" + page + "'");
    EXPECT_EQ(text.status, 0) << text.output;
    // The text with every run of white space made one space.
    std::string flat;
    for (char c : text.output) {
        const bool space = c == ' ' || c == '\n';
        // Leading white space is dropped and a line break becomes a space, so a phrase wrapped
        // over two lines is still found.
        if (!space || (!flat.empty() && flat.back() != ' ')) flat += space ? ' ' : c;
    }
    for (const OptionDef& d : kOptionTable) {
        if (!d.name.empty()) {
            EXPECT_NE(flat.find("--" + std::string(d.name)), std::string::npos) << d.name;
        }
    }
    EXPECT_NE(flat.find("Unicode Character Database " + std::string(version::kUnicodeVersion)), std::string::npos);
    // The page can therefore not use "@" in its own text either.
    EXPECT_EQ(flat.find('@'), std::string::npos) << "a placeholder is left";
}

}  // namespace
}  // namespace tallix::app
