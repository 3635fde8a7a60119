// Every key the program writes in a JSON document is documented in
// docs/json.md: the built binary runs over fixture inputs with each option
// combination of the table below, and every key path of every document it
// writes must be a row of the section (or sections) the case names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"

namespace tallix::e2e {
namespace {

// ---- A small JSON reader: enough to walk the keys of a document. ----

struct Member;

struct Value {
    enum Kind { Null, Scalar, Array, Object } kind = Null;
    bool empty = false;           // an empty string, list or map
    std::vector<Member> members;  // Object
    std::vector<Value> elements;  // Array
};

struct Member {
    std::string key;
    Value value;
};

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    // The document, or an error message in `error`.
    Value document(std::string& error) {
        Value v = value();
        space();
        if (ok_ && i_ != s_.size()) fail("text after the document");
        error = error_;
        return v;
    }

private:
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    void fail(std::string what) {
        if (ok_) error_ = what + " at byte " + std::to_string(i_);
        ok_ = false;
        i_ = s_.size();
    }
    bool eat(char c) {
        space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    std::string string() {
        std::string out;
        if (!eat('"')) {
            fail("expected a string");
            return out;
        }
        while (i_ < s_.size() && s_[i_] != '"') {
            if (static_cast<unsigned char>(s_[i_]) < 0x20) return fail("raw control character in a string"), out;
            if (s_[i_] == '\\') {
                ++i_;
                if (i_ >= s_.size()) break;
                const char e = s_[i_];
                if (e == 'u') {
                    out += "\\u" + std::string(s_.substr(i_ + 1, 4));  // kept escaped; keys are compared as written
                    i_ += 5;
                    continue;
                }
                if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) return fail("bad escape"), out;
                out += e;
                ++i_;
                continue;
            }
            out += s_[i_++];
        }
        if (!eat('"')) fail("unterminated string");
        return out;
    }
    Value value() {
        Value v;
        space();
        if (i_ >= s_.size()) {
            fail("expected a value");
            return v;
        }
        if (eat('{')) {
            v.kind = Value::Object;
            if (eat('}')) {
                v.empty = true;
                return v;
            }
            do {
                std::string k = string();
                if (!eat(':')) fail("expected ':'");
                v.members.push_back(Member{std::move(k), value()});
            } while (ok_ && eat(','));
            if (!eat('}')) fail("expected '}'");
            return v;
        }
        if (eat('[')) {
            v.kind = Value::Array;
            if (eat(']')) {
                v.empty = true;
                return v;
            }
            do v.elements.push_back(value());
            while (ok_ && eat(','));
            if (!eat(']')) fail("expected ']'");
            return v;
        }
        v.kind = Value::Scalar;
        if (s_[i_] == '"') {
            v.empty = string().empty();
            return v;
        }
        const std::size_t start = i_;
        while (i_ < s_.size() && std::string_view("-+.eE0123456789truefalsn").find(s_[i_]) != std::string_view::npos)
            ++i_;
        if (i_ == start) fail("unexpected character");
        return v;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    bool ok_ = true;
    std::string error_;
};

// ---- The documented paths: rows "| `path` | type | ..." per "## " section. ----

struct Documented {
    std::map<std::string, std::map<std::string, std::string>> sections;  // section -> path -> type
    std::set<std::string> always;                                        // "section path" of keys always present
};

Documented readReference() {
    std::ifstream in(std::string(TALLIX_SOURCE_DIR) + "/docs/json.md");
    Documented doc;
    std::string section, line;
    while (std::getline(in, line)) {
        if (line.starts_with("## ")) {
            section = line.substr(3);
            continue;
        }
        if (!line.starts_with("| `")) continue;
        const std::size_t end = line.find('`', 3);
        const std::size_t typeStart = line.find('|', end) + 1;
        const std::size_t typeEnd = line.find('|', typeStart);
        std::string type = line.substr(typeStart, typeEnd - typeStart);
        while (!type.empty() && type.front() == ' ') type.erase(0, 1);
        doc.sections[section][line.substr(3, end - 3)] = type;
        const std::size_t presentEnd = line.find('|', typeEnd + 1);
        if (line.substr(typeEnd + 1, presentEnd - typeEnd - 1).starts_with(" always"))
            doc.always.insert(section + " " + line.substr(3, end - 3));
    }
    return doc;
}

// Where a document's keys are documented: paths under `prefix` ("" for the
// whole document) are rows of `section`, with the prefix taken off.
struct Mount {
    std::string prefix;
    std::string section;
};

class Walker {
public:
    Walker(const Documented& doc, const std::vector<Mount>& mounts) : doc_(doc), mounts_(mounts) {}

    void walk(const Value& v, const std::string& path) {
        if (v.kind == Value::Array) {
            const std::string inner = path + "[]";
            for (const Value& e : v.elements) walk(e, inner);
            return;
        }
        if (v.kind != Value::Object) return;
        for (const auto& [key, member] : v.members) check(path.empty() ? key : path + "." + key, member);
    }

    std::set<std::string> undocumented;
    std::set<std::string> empty;  // keys written empty that may be left out

private:
    // The documented type of `path`, or nullptr; `always` tells whether the
    // key is documented as always present.
    const std::string* find(const std::string& path, bool* always = nullptr) const {
        for (const Mount& m : mounts_) {
            std::string rest = path;
            if (!m.prefix.empty()) {
                if (!path.starts_with(m.prefix + ".")) continue;
                rest = path.substr(m.prefix.size() + 1);
            }
            const auto s = doc_.sections.find(m.section);
            if (s == doc_.sections.end()) continue;
            if (const auto p = s->second.find(rest); p != s->second.end()) {
                if (always != nullptr) *always = doc_.always.contains(m.section + " " + rest);
                return &p->second;
            }
        }
        return nullptr;
    }

    void check(const std::string& path, const Value& v) {
        bool always = false;
        const std::string* type = find(path, &always);
        if (type == nullptr) undocumented.insert(path);
        // An empty value is left out, unless the key is always there.
        if (v.empty && !always) empty.insert(path);
        // The keys of a map are data, not names to document.
        if (type != nullptr && type->starts_with("map")) return;
        walk(v, path);
    }

    const Documented& doc_;
    const std::vector<Mount>& mounts_;
};

// ---- The cases. Extend this table with every option that changes a JSON
// document; each names the sections of docs/json.md its keys belong to. ----

struct Input {
    std::string name;  // "-" for standard input; "missing" is never written
    std::string bytes;
};

struct Case {
    std::vector<std::string> options;
    std::vector<Input> inputs;
    std::vector<Mount> sections;
    bool jsonLines = false;  // one document per line
};

const std::string kMixed =
    "A\xC3\xA9 \xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\xBD\xD9\xA3\t\xCD\xB8\xEE\x80\x80"
    "\xE2\x80\xAE\xEF\xBB\xBF"
    "1\xEF\xBF\xBD";  // letters, emoji, numbers, a tab, unassigned, private use, bidi, BOM, U+FFFD
const std::string kUtf16 = std::string("\xFF\xFE", 2) + std::string("a\0b\0", 4);

const std::vector<Mount> kAggregate = {{"", "Aggregate document"}};
const std::vector<Mount> kDetail = {{"", "Detail document"}, {"", "Aggregate document"}};

const std::vector<Mount> kPerFile = {
    {"", "Per-file document"}, {"files[]", "Aggregate document"}, {"total", "Aggregate document"}};

const std::vector<Mount> kPartial = {{"", "Partial document"}};

// `mounts` with the measures documented wherever an aggregate's keys are.
std::vector<Mount> withMeasures(std::vector<Mount> mounts) {
    const std::size_t n = mounts.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (mounts[i].section == "Aggregate document") mounts.push_back({mounts[i].prefix, "Measures"});
    }
    return mounts;
}

// The partial document of one run over an input named `name` holding `bytes`.
std::string partialOf(const std::string& name, const std::string& bytes) {
    Files files;
    files.write(name, bytes);
    Invocation call;
    call.args = {"--partial", name};
    call.workDir = files.dir();
    return runTallix(call).out;
}

// Built when the test runs: some inputs are made by the program itself.
std::vector<Case> cases() {
    return {
        {{"--json"}, {{"-", kMixed}}, kAggregate},
        {{"--json"}, {{"-", ""}}, kAggregate},
        {{"--json"}, {{"-", "\x01\x02"}}, kAggregate},
        {{"--json"}, {{"a.txt", kMixed}, {"b.txt", kUtf16}}, kAggregate},
        {{"--json"}, {{"-", "\xC3\xA9"}}, kDetail},
        {{"--json"}, {{"-", "\t"}}, kDetail},
        {{"--json", "--details"}, {{"-", kMixed}}, kDetail},
        {{"--json", "--details"}, {{"a.txt", kMixed}, {"b.txt", kUtf16}, {"c.txt", ""}}, kDetail},
        {{"--json", "--details"}, {{"-", ""}}, kDetail},
        {{"--json", "--per-file"}, {{"a.txt", kMixed}, {"b.txt", kUtf16}, {"c.txt", ""}}, kPerFile},
        {{"--json", "--keep-going"}, {{"a.txt", kMixed}, {"missing", ""}, {"bad.txt", "\xFF"}}, kAggregate},
        {{"--json", "--measure"}, {{"a.txt", kMixed}, {"b.txt", kUtf16}}, withMeasures(kAggregate)},
        {{"--json", "--measure", "--details"}, {{"-", kMixed}}, withMeasures(kDetail)},
        {{"--json", "--measure", "--per-file"}, {{"a.txt", kMixed}, {"b.txt", "ab"}}, withMeasures(kPerFile)},
        {{"--json", "--summary"}, {{"-", "\xC3\xA9"}}, kAggregate},
        {{"--json", "--summary", "--measure", "--ambiguous=wide"}, {{"-", kMixed}}, withMeasures(kAggregate)},
        {{"--check", "--json"}, {{"a.txt", kMixed}, {"b.txt", "x\xE2\x80\xAEy\n"}}, {{"", "Check document"}}},
        {{"--check=all", "--json"}, {{"-", kMixed}}, {{"", "Check document"}}},
        {{"--check", "--json"}, {{"-", "clean"}}, {{"", "Check document"}}},
        {{"--check", "--json"},
         {{"a.txt", kMixed}, {"b.bin", std::string("GIF89a\0\0", 8)}, {"c.txt", "\xFF"}},
         {{"", "Check document"}}},
        {{"--check", "--json", "--baseline=e.json"},
         {{"e.json", "{\"findings\":[]}"}, {"b.txt", "x\xE2\x80\xAEy\n"}},
         {{"", "Check document"}}},
        {{"--inventory", "--json"}, {{"a.txt", kMixed}, {"b.txt", kUtf16}}, {{"", "Inventory document"}}},
        {{"--partial"}, {{"a.txt", kMixed}, {"\xFF.txt", kUtf16}, {"c.txt", ""}}, kPartial},
        {{"--partial", "--measure"}, {{"a.txt", kMixed}, {"c.txt", ""}}, kPartial},
        {{"--merge", "--json"}, {{"p.json", partialOf("a.txt", kMixed)}}, kAggregate},
        {{"--merge", "--partial"}, {{"p.json", partialOf("a.txt", kMixed)}, {"q.json", partialOf("b", "")}}, kPartial},
        {{"--merge", "--json", "--measure"}, {{"p.json", partialOf("a.txt", kMixed)}}, withMeasures(kAggregate)},
        {{"--check=all", "--json"}, {{"-", "\xEE\x80\x80\xEF\xB7\x90\xCD\xB8\x01\n"}}, {{"", "Check document"}}},
        {{"--inventory", "--json"}, {{"-", "\xEE\x80\x80\xEF\xB7\x90\xCD\xB8\x01\n"}}, {{"", "Inventory document"}}},
        {{"--merge", "--json", "--per-file"},
         {{"p.json", partialOf("a.txt", kMixed)}, {"q.json", partialOf("b", "")}},
         kPerFile},
        {{"--segments=graphemes"}, {{"a.txt", kMixed}, {"b.txt", kUtf16}}, {{"", "Segment records"}}, true},
        {{"--segments=words"}, {{"-", kMixed + " ab 12 \xE6\x97\xA5"}}, {{"", "Segment records"}}, true},
        {{"--segments=lines"}, {{"-", "a\n\nb\r\n" + kMixed}}, {{"", "Segment records"}}, true},
        {{"--segments=words"}, {{"-", std::string(70000, 'a')}}, {{"", "Segment records"}}, true},
        {{"--json", "--encoding=UTF-16LE"},
         {{"-", std::string("a\0\x00\xD8", 4)}},
         kAggregate},  // an error: no document
    };
}

TEST(JsonReference, EveryKeyIsDocumented) {
    const Documented doc = readReference();
    ASSERT_TRUE(doc.sections.contains("Aggregate document")) << "docs/json.md has no section \"Aggregate document\"";
    for (const Case& c : cases()) {
        Files files;
        Invocation call;
        call.args = c.options;
        call.workDir = files.dir();
        for (const Input& in : c.inputs) {
            if (in.name == "-") {
                call.stdinBytes = in.bytes;
            } else {
                if (in.name != "missing") files.write(in.name, in.bytes);
            }
            call.args.push_back(in.name);
        }
        std::string label;
        for (const auto& a : call.args) label += a + " ";
        const RunResult r = runTallix(call);
        ASSERT_FALSE(r.timedOut) << label;
        if (r.out.empty()) continue;  // an error before any report
        Walker w(doc, c.sections);
        std::vector<std::string> documents{r.out};
        if (c.jsonLines) {
            documents.clear();
            for (std::size_t at = 0, eol; (eol = r.out.find('\n', at)) != std::string::npos; at = eol + 1) {
                documents.push_back(r.out.substr(at, eol + 1 - at));
            }
        }
        for (const std::string& document : documents) {
            std::string error;
            const Value v = Reader(document).document(error);
            ASSERT_EQ(error, "") << label << "\n" << document;
            w.walk(v, "");
        }
        for (const std::string& path : w.undocumented)
            ADD_FAILURE() << label << ": key " << path << " is not in docs/json.md";
        for (const std::string& path : w.empty) ADD_FAILURE() << label << ": key " << path << " is written empty";
    }
}

}  // namespace
}  // namespace tallix::e2e
