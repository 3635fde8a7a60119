// The whole program on random standard input with a few random options,
// writing to memory. Whatever the bytes: the status is 0 or 1; a failure
// leaves standard output empty and ends standard error with one error line;
// a JSON report is exactly one line holding one well-formed JSON document.
// The simple reference decoder of the tests says which inputs must fail, with
// which message, and how many code points a report must count.
//
// Input layout: one byte of options, then standard input. --version takes
// the byte 0x80 alone; 0x80 with other bits set runs --check when the
// encoding choice is even (bit 0x02 then asks for every class), whose
// findings must lie within the input in order, and --measure when
// it is odd, the low bits keeping their meanings (JSON, details, encoding,
// standard input twice). 0x40 with the high bit clear is a batch run
// (--keep-going --per-file) that takes a second byte of options: its low two
// bits choose --color (never, auto, always, never), bit 0x04 names the
// input, written to a file, in a NUL-separated --files0-from list (twice
// when standard input would be read twice).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/run.hpp"
#include "scan/reference.hpp"
#include "text/json_value.hpp"
#include "ucd/registry.hpp"

namespace {

using namespace tallix;

[[noreturn]] void finding(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "run: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// The length of the well-formed UTF-8 sequence at the front of s, or 0.
std::size_t utf8Length(std::string_view s) {
    const auto b = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned b0 = b(0);
    std::size_t len;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        len = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        len = 3, lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        len = 4, lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if (b(k) < (k == 1 ? lo : 0x80) || b(k) > (k == 1 ? hi : 0xBF)) return 0;
    }
    return len;
}

// ---- A strict JSON reader: the grammar of RFC 8259, strings of valid UTF-8,
// no duplicate keys, nothing after the value.

struct Value;
using Object = std::map<std::string, Value, std::less<>>;
using Array = std::vector<Value>;
struct Value {
    std::variant<std::nullptr_t, bool, std::string, std::int64_t, double, std::shared_ptr<Array>,
                 std::shared_ptr<Object>>
        v;
};

class JsonReader {
public:
    explicit JsonReader(std::string_view s) : s_(s) {}

    // The value that makes up the whole text, or a finding.
    Value document() {
        Value v = value(0);
        if (i_ != s_.size()) fail("text after the document");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) {
        finding(what, std::string(s_.substr(0, std::min<std::size_t>(i_ + 1, 2000))));
    }
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void expect(char c) {
        if (peek() != c) fail("unexpected character in JSON");
        ++i_;
    }
    void literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) fail("bad JSON literal");
        i_ += word.size();
    }

    Value value(int depth) {
        if (depth > 64) fail("JSON nested too deeply");
        switch (peek()) {
        case '{': return {std::make_shared<Object>(object(depth))};
        case '[': return {std::make_shared<Array>(array(depth))};
        case '"': return {string()};
        case 't': literal("true"); return {true};
        case 'f': literal("false"); return {false};
        case 'n': literal("null"); return {nullptr};
        default: return number();
        }
    }

    Object object(int depth) {
        Object o;
        expect('{');
        if (peek() == '}') return ++i_, o;
        for (;;) {
            std::string key = string();
            expect(':');
            if (!o.emplace(std::move(key), value(depth + 1)).second) fail("duplicate key in a JSON object");
            if (peek() == '}') return ++i_, o;
            expect(',');
        }
    }

    Array array(int depth) {
        Array a;
        expect('[');
        if (peek() == ']') return ++i_, a;
        for (;;) {
            a.push_back(value(depth + 1));
            if (peek() == ']') return ++i_, a;
            expect(',');
        }
    }

    // Strings by the program's own strict reader of JSON strings.
    std::string string() {
        if (peek() != '"') fail("unexpected character in JSON");
        std::string out;
        if (const char* what = text::readJsonString(s_, i_, out)) fail(what);
        return out;
    }

    Value number() {
        const std::size_t start = i_;
        if (peek() == '-') ++i_;
        if (peek() == '0') {
            ++i_;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9') ++i_;
        } else {
            fail("not a JSON value");
        }
        bool integral = true;
        if (peek() == '.') {
            integral = false;
            ++i_;
            if (!(peek() >= '0' && peek() <= '9')) fail("no digit after a decimal point");
            while (peek() >= '0' && peek() <= '9') ++i_;
        }
        if (peek() == 'e' || peek() == 'E') {
            integral = false;
            ++i_;
            if (peek() == '+' || peek() == '-') ++i_;
            if (!(peek() >= '0' && peek() <= '9')) fail("no digit in an exponent");
            while (peek() >= '0' && peek() <= '9') ++i_;
        }
        const std::string text(s_.substr(start, i_ - start));
        if (integral && text.size() < 19) return {std::strtoll(text.c_str(), nullptr, 10)};
        return {std::strtod(text.c_str(), nullptr)};
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// ---- The run.

// A file in memory standing in for one of the standard streams.
class MemFile {
public:
    explicit MemFile(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
        if (fd_ < 0) finding("memfd_create failed");
    }
    ~MemFile() { ::close(fd_); }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    int fd() const { return fd_; }

    void fill(std::string_view bytes) const {
        if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) finding("memfd write");
        ::lseek(fd_, 0, SEEK_SET);
    }
    std::string contents() const {
        std::string s;
        char buf[65536];
        ssize_t n;
        for (off_t at = 0; (n = ::pread(fd_, buf, sizeof buf, at)) > 0; at += n)
            s.append(buf, static_cast<std::size_t>(n));
        return s;
    }

private:
    int fd_;
};

// The --encoding values tried: none, spellings of the five encodings, and
// names that must be refused.
struct EncodingChoice {
    std::string_view given;      // "" for no option
    std::string_view canonical;  // "" for a refused name
};
constexpr EncodingChoice kEncodings[] = {
    {"", ""},
    {"UTF-8", "UTF-8"},
    {"utf16le", "UTF-16LE"},
    {"UTF_16_BE", "UTF-16BE"},
    {" utf-32le", "UTF-32LE"},
    {"UTF32BE", "UTF-32BE"},
    {"utf16", ""},
    {"latin99", ""},
};

std::string codePointName(CodePoint c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

std::vector<std::string_view> lines(std::string_view s) {
    std::vector<std::string_view> out;
    while (!s.empty()) {
        const auto nl = s.find('\n');
        if (nl == std::string_view::npos) finding("output does not end in a line feed", s);
        out.push_back(s.substr(0, nl));
        s.remove_prefix(nl + 1);
    }
    return out;
}

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : utf8Length(s.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

const Value* member(const Object& o, std::string_view key) {
    const auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

// Checks the members the property registry gives a document: in a record,
// only "cp", "char" and the keys of the properties shown per character; in
// the summary, each counted property's histogram holds positive counts, and
// a single-valued one, which every code point has, counts every code point
// (the age histogram every assigned one).
void checkProperties(const Object& top, const std::vector<CodePoint>& cps, std::int64_t assigned,
                     const std::string& out) {
    for (const ucd::Property& p : ucd::properties()) {
        if (!p.counted()) continue;
        const Value* hist = member(top, p.countsKey);
        if (hist == nullptr) continue;
        const auto* counts = std::get_if<std::shared_ptr<Object>>(&hist->v);
        if (counts == nullptr) finding("a histogram is no object", out);
        std::int64_t sum = 0;
        for (const auto& [label, count] : **counts) {
            const auto* n = std::get_if<std::int64_t>(&count.v);
            if (n == nullptr || *n < 1) finding("a histogram count is not a positive integer", out);
            sum += *n;
        }
        const std::int64_t want = p.kind == ucd::PropertyKind::Single ? static_cast<std::int64_t>(cps.size())
                                  : p.kind == ucd::PropertyKind::Age  ? assigned
                                                                      : -1;
        if (want >= 0 && sum != want) finding("a histogram does not count every code point", out);
    }
}

void checkRecordKeys(const Object& record, const std::string& out) {
    for (const auto& [key, value] : record) {
        if (key == "cp" || key == "char") continue;
        bool known = false;
        for (const ucd::Property& p : ucd::properties()) known = known || (p.perCharacter() && p.recordKey == key);
        if (!known) finding("a record member no property of the registry has", out);
    }
}

// Checks the JSON report against the code points the reference decoded.
void checkDocument(const std::string& out, bool detail, const std::vector<CodePoint>& cps) {
    if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) {
        finding("a JSON report is not exactly one line", out);
    }
    const Value doc = JsonReader(std::string_view(out).substr(0, out.size() - 1)).document();
    const auto* top = std::get_if<std::shared_ptr<Object>>(&doc.v);
    if (top == nullptr) finding("the JSON report is no object", out);
    const Value* chars = member(**top, "chars");
    if (chars == nullptr) finding("the JSON report has no \"chars\"", out);
    if (detail) {
        const auto* records = std::get_if<std::shared_ptr<Array>>(&chars->v);
        if (records == nullptr || (*records)->size() != cps.size()) finding("wrong number of records", out);
        for (std::size_t k = 0; k < cps.size(); ++k) {
            const auto* record = std::get_if<std::shared_ptr<Object>>(&(**records)[k].v);
            const Value* cp = record ? member(**record, "cp") : nullptr;
            const auto* text = cp ? std::get_if<std::string>(&cp->v) : nullptr;
            if (text == nullptr || *text != codePointName(cps[k])) finding("record with the wrong \"cp\"", out);
            checkRecordKeys(**record, out);
        }
    } else {
        const auto* count = std::get_if<std::int64_t>(&chars->v);
        if (count == nullptr || *count != static_cast<std::int64_t>(cps.size())) finding("wrong \"chars\" count", out);
    }
    if (!cps.empty()) {
        const Value* assigned = member(**top, "assigned");
        const Value* unassigned = member(**top, "unassigned");
        const auto* a = assigned ? std::get_if<std::int64_t>(&assigned->v) : nullptr;
        const auto* u = unassigned ? std::get_if<std::int64_t>(&unassigned->v) : nullptr;
        if (a == nullptr || u == nullptr || *a < 0 || *u < 0 || *a + *u != static_cast<std::int64_t>(cps.size())) {
            finding("\"assigned\" and \"unassigned\" do not add up to the code points", out);
        }
        checkProperties(**top, cps, *a, out);
    }
}

// Checks the JSON report per input: `inputs` objects named "-", the first
// with every code point, then the total, an aggregate of them all.
// A --per-file JSON report of `inputs` inputs, each named `inputName`: the
// first of these code points, the others of none or, when `sameAgain`, the
// same.
void checkPerFile(const std::string& out, std::size_t inputs, const std::vector<CodePoint>& cps,
                  std::string_view inputName, bool sameAgain) {
    if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) {
        finding("a JSON report is not exactly one line", out);
    }
    const Value doc = JsonReader(std::string_view(out).substr(0, out.size() - 1)).document();
    const auto* top = std::get_if<std::shared_ptr<Object>>(&doc.v);
    const Value* files = top ? member(**top, "files") : nullptr;
    const auto* list = files ? std::get_if<std::shared_ptr<Array>>(&files->v) : nullptr;
    if (list == nullptr || (*list)->size() != inputs) finding("wrong number of inputs", out);
    for (std::size_t k = 0; k < inputs; ++k) {
        const auto* file = std::get_if<std::shared_ptr<Object>>(&(**list)[k].v);
        const Value* name = file ? member(**file, "name") : nullptr;
        const Value* chars = file ? member(**file, "chars") : nullptr;
        const auto* text = name ? std::get_if<std::string>(&name->v) : nullptr;
        const auto* count = chars ? std::get_if<std::int64_t>(&chars->v) : nullptr;
        const auto want = static_cast<std::int64_t>(k == 0 || sameAgain ? cps.size() : 0);
        if (text == nullptr || *text != inputName || count == nullptr || *count != want)
            finding("an input's report", out);
    }
    const Value* total = member(**top, "total");
    const auto* totalObject = total ? std::get_if<std::shared_ptr<Object>>(&total->v) : nullptr;
    const Value* chars = totalObject ? member(**totalObject, "chars") : nullptr;
    const auto* count = chars ? std::get_if<std::int64_t>(&chars->v) : nullptr;
    const std::size_t totalWanted = sameAgain ? inputs * cps.size() : cps.size();
    if (count == nullptr || *count != static_cast<std::int64_t>(totalWanted)) finding("the total's count", out);
}

// The check's run: an input that is not text (bad bytes, or a NUL early on)
// skipped with its warning and nothing found in it; for good input status 2
// exactly when something was found, and with --json one document whose
// findings lie within the input in order.
void checkCheck(const scan::reference::Decoded& want, std::string_view input, bool json, bool twice, int status,
                const std::string& out, const std::vector<std::string_view>& errLines, const std::string& context) {
    bool skipped = false;
    for (std::string_view line : errLines) {
        skipped = skipped || line.find("skipped: not text") != std::string_view::npos;
    }
    const bool early = input.substr(0, std::size_t{1} << 16).find('\0') != std::string_view::npos;
    if (!want.error.empty() || (skipped && early)) {
        if (!skipped || status != 0) finding("a check's input that is not text", "expected a skip\n" + context);
        return;
    }
    for (std::string_view line : errLines) {
        if (!line.starts_with("level=WARN msg=")) finding("a check of good input logged more than warnings", context);
    }
    if (status != 0 && status != 2) finding("a check of good input failed", context);
    if (!json) {
        if ((status == 2) != !out.empty()) finding("the check's status and its text disagree", context);
        if (!validUtf8(out)) finding("the check's text is not valid UTF-8", context);
        return;
    }
    if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) {
        finding("a check's JSON is not exactly one line", context);
    }
    const Value doc = JsonReader(std::string_view(out).substr(0, out.size() - 1)).document();
    const auto* top = std::get_if<std::shared_ptr<Object>>(&doc.v);
    const Value* list = top ? member(**top, "findings") : nullptr;
    const auto* findings = list ? std::get_if<std::shared_ptr<Array>>(&list->v) : nullptr;
    const Value* files = top ? member(**top, "files") : nullptr;
    const auto* fileCount = files ? std::get_if<std::int64_t>(&files->v) : nullptr;
    if (findings == nullptr || fileCount == nullptr || *fileCount != (twice ? 2 : 1) ||
        member(**top, "counts") == nullptr)
        finding("the check's JSON lacks its keys", context);
    if ((status == 2) != !(*findings)->empty()) finding("the check's status and its findings disagree", context);
    // One character may be found by several classes, one finding each.
    std::int64_t last = -1;
    std::string lastClass;
    for (const Value& v : **findings) {
        const auto* f = std::get_if<std::shared_ptr<Object>>(&v.v);
        const Value* byte = f ? member(**f, "byte") : nullptr;
        const Value* klass = f ? member(**f, "class") : nullptr;
        const auto* at = byte ? std::get_if<std::int64_t>(&byte->v) : nullptr;
        const auto* name = klass ? std::get_if<std::string>(&klass->v) : nullptr;
        if (at == nullptr || name == nullptr || *at < last || *at >= static_cast<std::int64_t>(input.size()))
            finding("a finding's byte offset is out of order or outside the input", context);
        if (*at == last && *name == lastClass) finding("one character found twice for one class", context);
        last = *at;
        lastClass = *name;
    }
}

}  // namespace

// The measures of a JSON report over all of standard input (`bytes` long,
// these code points): the counts that follow from the code points alone
// are exact, the others in range.
void checkMeasures(const std::string& out, std::size_t bytes, const std::vector<CodePoint>& cps) {
    const Value doc = JsonReader(std::string_view(out).substr(0, out.size() - 1)).document();
    const Value* measures = member(**std::get_if<std::shared_ptr<Object>>(&doc.v), "measures");
    const auto* m = measures ? std::get_if<std::shared_ptr<Object>>(&measures->v) : nullptr;
    if (m == nullptr) finding("the JSON report has no \"measures\"", out);
    const auto count = [&](std::string_view key) {
        const Value* v = member(**m, key);
        const auto* n = v ? std::get_if<std::int64_t>(&v->v) : nullptr;
        if (n == nullptr || *n < 0) finding("a measure is missing", out);
        return static_cast<std::uint64_t>(*n);
    };
    // Lines end at LF, CR LF or a lone CR; a last line without an end counts.
    std::uint64_t lineCount = 0;
    for (std::size_t k = 0; k < cps.size(); ++k) {
        if (cps[k] == '\n' || (cps[k] == '\r' && (k + 1 == cps.size() || cps[k + 1] != '\n'))) ++lineCount;
    }
    if (!cps.empty() && cps.back() != '\n' && cps.back() != '\r') ++lineCount;
    const std::uint64_t n = cps.size();
    if (count("bytes") != bytes || count("code_points") != n || count("lines") != lineCount) {
        finding("wrong bytes, code points or lines", out);
    }
    if (count("graphemes") > n || (n > 0 && count("graphemes") == 0) || count("words") > count("graphemes") ||
        count("widest_line") > count("width") || count("width") > 2 * n + 8 * n) {
        finding("measures out of range", out);
    }
    for (const std::string_view form : {"nfc", "nfd", "nfkc", "nfkd"}) {
        const Value* v = member(**m, form);
        const auto* verdict = v ? std::get_if<std::string>(&v->v) : nullptr;
        if (verdict == nullptr || (*verdict != "yes" && *verdict != "no" && *verdict != "unknown")) {
            finding("a form without a verdict", out);
        }
        const bool at = member(**m, std::string(form) + "_at") != nullptr;
        if (at != (*verdict != "yes")) finding("a form's position where it does not belong", out);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 60000) return 0;
    const std::uint8_t flags = data[0];
    const bool json = (flags & 0x01) != 0;
    const bool details = (flags & 0x02) != 0;
    const EncodingChoice& encoding = kEncodings[(flags >> 2) & 7];
    const bool stdinTwice = (flags & 0x20) != 0;
    const bool version = flags == 0x80;
    const bool check = (flags & 0xC0) == 0x80 && !version && ((flags >> 2) & 1) == 0;
    const bool measure = (flags & 0xC0) == 0x80 && !version && ((flags >> 2) & 1) == 1;
    const bool unwritable = (flags & 0xC0) == 0xC0;
    const bool batch = (flags & 0xC0) == 0x40;  // --keep-going --per-file, and a second byte
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    static constexpr const char* kColours[] = {"never", "auto", "always", "never"};
    const char* colour = "never";
    bool listed = false;
    if (batch) {
        if (input.empty()) return 0;
        const auto more = static_cast<std::uint8_t>(input[0]);
        input.remove_prefix(1);
        colour = kColours[more & 3];
        listed = (more & 0x04) != 0;
    }
    // Standard error into a file: only --color=always colours the log.
    const bool coloured = colour == std::string_view("always");
    const auto errorLead = [&](const std::string& message) {
        return coloured ? "\x1b[31mERROR\x1b[0m " + message : "level=ERROR msg=\"" + message + "\"";
    };

    std::vector<std::string> args;
    if (json) args.emplace_back("--json");
    if (details && !check) args.emplace_back("--details");
    if (check) args.emplace_back(details ? "--check=all" : "--check");
    if (!encoding.given.empty()) args.emplace_back("--encoding=" + std::string(encoding.given));
    if (version) args.emplace_back("--version");
    if (measure) args.emplace_back("--measure");
    if (batch) args.insert(args.end(), {"-k", "--per-file", std::string("--color=") + colour});

    MemFile in("stdin"), out("stdout"), err("stderr");
    // The input's name in every output, and whether a second reading of it
    // finds it all again (a file) or nothing (standard input, read already).
    std::string name = "-";
    std::optional<MemFile> file, list;
    if (listed) {
        file.emplace("input");
        file->fill(input);
        list.emplace("list");
        name = "/proc/self/fd/" + std::to_string(file->fd());
        list->fill(stdinTwice ? name + '\0' + name + '\0' : name);
        args.push_back("--files0-from=/proc/self/fd/" + std::to_string(list->fd()));
    } else {
        in.fill(input);
        if (stdinTwice) args.insert(args.end(), {"-", "-"});
    }
    // Standard output open for reading only: every write fails.
    const int outFd = unwritable ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : out.fd();
    const int status = app::run(args, "tallix", app::RunIO{in.fd(), outFd, err.fd()});
    if (unwritable) ::close(outFd);
    const std::string stdoutText = out.contents();
    const std::string stderrText = err.contents();
    const std::string context =
        "status " + std::to_string(status) + "\nstdout:\n" + stdoutText.substr(0, 2000) + "\nstderr:\n" + stderrText;

    if (status != 0 && status != 1 && !(check && status == 2)) finding("status is neither 0 nor 1", context);
    const std::vector<std::string_view> errLines = lines(stderrText);
    const std::string writeFailure = errorLead("write /dev/stdout: Bad file descriptor");

    if (version) {
        if (unwritable) return 0;
        if (status != 0 || !stderrText.empty() || !stdoutText.ends_with(" (Unicode 18.0.0)\n"))
            finding("version", context);
        return 0;
    }
    // Options that exclude each other are refused before anything else.
    if (batch && details) {
        if (status != 1 || !stdoutText.empty() || !stderrText.ends_with("cannot be combined with flag `--details'\n"))
            finding("--per-file with --details", context);
        return 0;
    }
    if (encoding.canonical.empty() && !encoding.given.empty()) {
        if (status != 1 || !stdoutText.empty() || errLines.size() != 1 ||
            !errLines[0].starts_with(coloured ? "\x1b[31mERROR\x1b[0m " : "level=ERROR msg="))
            finding("a refused encoding name", context);
        return 0;
    }

    const scan::reference::Decoded want = scan::reference::read(name, input, encoding.canonical);
    if (check) {
        checkCheck(want, input, json, stdinTwice, status, stdoutText, errLines, context);
        return 0;
    }
    if (!want.error.empty()) {
        // Every message about standard input is plain ASCII with spaces:
        // quoted, nothing escaped, followed by where the fault is.
        const std::string lead = errorLead(want.error) + (coloured ? " \x1b[95mline\x1b[0m=" : " line=");
        if (status != 1 || errLines.empty() || !errLines[0].starts_with(lead) ||
            errLines[0].find(coloured ? " \x1b[95mbytes\x1b[0m=" : " bytes=") == std::string_view::npos)
            finding("an input error", "expected " + want.error + "\n" + context);
        if (!batch) {
            if (!stdoutText.empty() || errLines.size() != 1) finding("an input error ends the run", context);
            return 0;
        }
        // Left out, and the run goes on: the total is of the inputs read
        // (standard input read a second time is empty, a file fails again).
        if (json && !unwritable) checkPerFile(stdoutText, stdinTwice && !listed ? 1 : 0, {}, name, false);
        return 0;
    }
    if (batch) {
        if (unwritable) {
            if (status != 1 || errLines.empty() || errLines.back() != writeFailure) finding("a failed write", context);
            return 0;
        }
        if (status != 0) finding("a good input failed", context);
        if (json) {
            checkPerFile(stdoutText, stdinTwice ? 2 : 1, want.codePoints, name, listed);
        } else if (!stdoutText.starts_with("==> " + name + " <==\n") ||
                   stdoutText.find(stdinTwice ? "==> total: 2 inputs <==\n" : "==> total: 1 input <==\n") ==
                       std::string::npos) {
            finding("the text report per input", context);
        }
        return 0;
    }

    for (std::size_t k = 0; k + 1 < errLines.size(); ++k) {
        if (!errLines[k].starts_with("level=WARN msg=")) finding("stderr holds more than warnings", context);
    }
    const bool overridden = !encoding.canonical.empty() && want.label != encoding.canonical;
    const std::string overrideLine =
        "level=WARN msg=\"BOM overrides --encoding\" source=- bom=" + std::string(want.label) +
        " encoding=" + std::string(encoding.canonical);
    if (overridden != (!errLines.empty() && errLines[0] == overrideLine)) finding("the BOM warning", context);

    const bool detail = details || want.codePoints.size() == 1;
    const bool silent = !json && !detail && want.codePoints.empty();
    const bool silentDetail = !json && detail && want.codePoints.empty();
    if (unwritable && !silent && !silentDetail) {
        if (status != 1 || errLines.empty() || errLines.back() != writeFailure) finding("a failed write", context);
        return 0;
    }
    if (status != 0 || (!errLines.empty() && !errLines.back().starts_with("level=WARN msg=")))
        finding("a good input failed", context);
    if (json) {
        checkDocument(stdoutText, detail, want.codePoints);
        if (measure && !detail) checkMeasures(stdoutText, input.size(), want.codePoints);
        return 0;
    }
    if (measure && !want.codePoints.empty() && !detail &&
        stdoutText.find("\n  Code points: " + std::to_string(want.codePoints.size()) + "\n") == std::string::npos) {
        finding("the text report has no measures", context);
    }
    if (want.codePoints.empty()) {
        // The measures are reported even of nothing.
        if (!stdoutText.empty() && !measure) finding("a text report of no code point", context);
        if (measure && stdoutText.find("\n  Code points: 0\n") == std::string::npos)
            finding("the text report has no measures", context);
        return 0;
    }
    if (!validUtf8(stdoutText)) finding("the text report is not valid UTF-8", context);
    if (detail) {
        // One block per code point, each headed by its U+ line.
        std::size_t blocks = 0;
        for (std::string_view line : lines(stdoutText)) {
            if (!line.starts_with("U+")) continue;
            const std::string head = blocks < want.codePoints.size() ? codePointName(want.codePoints[blocks]) : "";
            if (head.empty() || !(line == head || line.starts_with(head + " ")))
                finding("detail block for the wrong code point", context);
            ++blocks;
        }
        if (blocks != want.codePoints.size()) finding("wrong number of detail blocks", context);
    } else if (stdoutText.find_first_not_of(' ') != stdoutText.find("Encoding:")) {
        // The summary opens with the encoding, its label right-aligned with
        // the others.
        finding("the aggregate report does not start with the encoding", context);
    }
    return 0;
}
