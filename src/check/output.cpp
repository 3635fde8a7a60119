/*
 * Turns findings into compiler-style text, a JSON document or a SARIF log, with makeOutput
 * choosing the writer. A caller names an input first, then passes its findings, and calls finish
 * once at the end. The JSON and SARIF constructors already write the opening of their documents
 * and leave an array open for findings, so the output parses only after finish has closed it.
 * Because that array stays open, inputs left out are collected in memory and written at the end.
 * The helpers at the bottom give the writers their character names, hash text and URIs.
 */
#include "check/output.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/code_point.hpp"
#include "report/names.hpp"
#include "text/json_writer.hpp"
#include "ucd/name.hpp"
#include "ucd/registry.hpp"
#include "ucd/single.hpp"

namespace tallix::check {
namespace {

// The names of the code points met last, by code point: names are looked up
// once for the many findings of the same few characters.
class NameCache {
public:
    // Each code point has one possible slot, its value modulo kSlots, and a newcomer overwrites
    // whatever is there. U+0041 (65) and U+0441 (1089) share slot 65, so alternating between them
    // looks the name up each time. The reference returned points into the slot and its text holds
    // only until another code point takes that slot.
    const std::string& operator()(CodePoint c) {
        Slot& s = slots_[static_cast<std::uint32_t>(c) % kSlots];
        if (s.cp != c) {
            s.cp = c;
            s.name = characterName(c);
        }
        return s.name;
    }

private:
    static constexpr std::size_t kSlots = 1024;
    struct Slot {
        // No code point equals -1, so an unused slot never matches. With 0 here, U+0000 would hit
        // slot 0 at once and get an empty name.
        CodePoint cp = -1;
        std::string name;
    };
    std::array<Slot, kSlots> slots_;
};

const char* const kBold = "\x1b[1m";
const char* const kClassColor = "\x1b[1;35m";
const char* const kCaretColor = "\x1b[1;32m";
const char* const kReset = "\x1b[0m";

class TextOutput : public Output {
public:
    TextOutput(text::Writer& out, bool color) : out_(out), color_(color) {}

    void input(std::string_view name) override { name_ = report::shownName(name); }

    void finding(const Finding& f) override {
        // This bold runs on through the name and position up to the class, whose own colour
        // sequence keeps it; the reset after the class ends both.
        if (color_) out_.put(kBold);
        out_.put(name_);
        out_.put(':');
        out_.putInt(static_cast<std::int64_t>(f.pos.line));
        out_.put(':');
        out_.putInt(static_cast<std::int64_t>(f.pos.column));
        out_.put(": ");
        if (color_) out_.put(kClassColor);
        out_.put(className(f.cls));
        if (color_) out_.put(kReset);
        out_.put(": ");
        out_.put(formatCodePoint(f.cp));
        out_.put(' ');
        out_.put(names_(f.cp));
        if (const std::string reason = reasonText(f); !reason.empty()) {
            out_.put(" (");
            out_.put(reason);
            out_.put(')');
        }
        out_.put('\n');
        // Without a context there is no line to point into, so the caret line is left out with it.
        // Otherwise caretPad fills the second line up to the place of the caret, which is why
        // nothing else may be written before it.
        if (!f.context.empty()) {
            out_.put(f.context);
            out_.put('\n');
            out_.put(f.caretPad);
            if (color_) out_.put(kCaretColor);
            out_.put('^');
            if (color_) out_.put(kReset);
            out_.put('\n');
        }
    }

    // The log says it.
    void skipped(std::string_view, std::string_view) override {}

    // The text form has no open structure to close and prints no totals.
    void finish(const std::array<std::uint64_t, kClassCount>&, ClassSet, std::uint64_t) override {}

private:
    text::Writer& out_;
    bool color_;
    std::string name_;
    NameCache names_;
};

class JsonOutput : public Output {
public:
    JsonOutput(text::Writer& out, bool lineHashes) : json_(out), lineHashes_(lineHashes) {
        json_.beginObject().key("findings").beginArray();
    }

    void input(std::string_view name) override { name_ = name; }

    void finding(const Finding& f) override {
        json_.beginObject()
            .member("file", name_)
            .member("line", f.pos.line)
            .member("column", f.pos.column)
            .member("byte", f.pos.byte)
            .member("cp", formatCodePoint(f.cp))
            .member("name", names_(f.cp))
            .member("class", className(f.cls))
            .member("reason", reasonText(f));
        // The key is absent, rather than empty, when hashes are off.
        if (lineHashes_) json_.member("line_hash", lineHashText(f.lineHash));
        json_.endObject();
    }

    void finish(const std::array<std::uint64_t, kClassCount>& counts, ClassSet classes, std::uint64_t files) override {
        json_.endArray().key("counts").beginObject();
        for (std::size_t i = 0; i < kClassCount; ++i) {
            // Bit i of the set, kClassNames[i] and counts[i] all mean the same class. A class that
            // was asked for is written even when its count is 0, while one that was not asked for
            // has no key.
            if ((classes & (1u << i)) != 0) json_.member(kClassNames[i], counts[i]);
        }
        json_.endObject().member("files", files);
        // Only when there are any, so that other documents keep their bytes.
        if (!skipped_.empty()) {
            json_.key("skipped").beginArray();
            for (const auto& [file, reason] : skipped_) {
                json_.beginObject().member("file", file).member("reason", reason).endObject();
            }
            json_.endArray();
        }
        json_.endObject().newline();
    }

    void skipped(std::string_view name, std::string_view reason) override {
        // Copied into strings because the entries are written only in finish, when the views
        // passed in may no longer be valid.
        skipped_.emplace_back(std::string(name), std::string(reason));
    }

private:
    text::JsonWriter json_;
    bool lineHashes_;
    std::string name_;
    NameCache names_;
    std::vector<std::pair<std::string, std::string>> skipped_;
};

class SarifOutput : public Output {
public:
    SarifOutput(text::Writer& out, std::string_view version, ClassSet classes, bool lineHashes)
        : json_(out), lineHashes_(lineHashes) {
        json_.beginObject()
            .member("$schema", "https://json.schemastore.org/sarif-2.1.0.json")
            .member("version", "2.1.0")
            .key("runs")
            .beginArray()
            .beginObject()
            .key("tool")
            .beginObject()
            .key("driver")
            .beginObject()
            .member("name", "tallix")
            .member("version", version)
            .member("informationUri", "https://www.unicode.org/reports/tr39/")
            .key("rules")
            .beginArray();
        // nfc and spaces, the last classes, only when asked for (nfc before
        // spaces all the same): rules are found by their index.
        const std::size_t rules = (classes & bit(Class::Spaces)) != 0 ? kClassCount
                                  : (classes & bit(Class::Nfc)) != 0  ? kClassCount - 1
                                                                      : kClassCount - 2;
        // Rule i describes the class with value i, because finding() writes the class value as
        // ruleIndex. Leaving out a class in the middle would shift the later rules and make their
        // results point at the wrong one, so the list may only be cut at its end.
        for (std::size_t i = 0; i < rules; ++i) {
            // The level is set here once per rule: results carry none of their own, and SARIF then
            // takes it from the rule's default configuration.
            const bool note = i == static_cast<std::size_t>(Class::Nonascii) ||
                              i == static_cast<std::size_t>(Class::Bom) || i == static_cast<std::size_t>(Class::Nfc) ||
                              i == static_cast<std::size_t>(Class::Spaces);
            json_.beginObject().member("id", kClassNames[i]);
            json_.key("shortDescription").beginObject().member("text", kClassDescriptions[i]).endObject();
            json_.key("defaultConfiguration").beginObject().member("level", note ? "note" : "warning").endObject();
            json_.endObject();
        }
        json_.endArray().endObject().endObject();  // the rules, the driver, the tool
        // Tells readers of the log that columns count code points; SARIF's other choice, UTF-16
        // code units, would differ after a character above U+FFFF. The results array opened here
        // stays open until finish.
        json_.member("columnKind", "unicodeCodePoints").key("results").beginArray();
    }

    // Encoded once for each input and reused by its findings.
    void input(std::string_view name) override { uri_ = artifactUri(name); }

    void finding(const Finding& f) override {
        std::string message = formatCodePoint(f.cp) + " " + names_(f.cp);
        if (const std::string reason = reasonText(f); !reason.empty()) {
            message += " (";
            message += reason;
            message += ')';
        }
        json_.beginObject()
            .member("ruleId", className(f.cls))
            .member("ruleIndex", static_cast<std::size_t>(f.cls))
            .key("message")
            .beginObject()
            .member("text", message)
            .endObject();
        json_.key("locations").beginArray().beginObject().key("physicalLocation").beginObject();
        json_.key("artifactLocation").beginObject().member("uri", uri_).endObject();
        // A finding covers a single code point, hence the length of 1. The character offset is the
        // zero-based index in the input, and the byte offset is given beside it.
        json_.key("region")
            .beginObject()
            .member("startLine", f.pos.line)
            .member("startColumn", f.pos.column)
            .member("charOffset", f.pos.index)
            .member("charLength", 1)
            .member("byteOffset", f.pos.byte)
            .endObject();
        json_.endObject().endObject().endArray();  // the location, the locations
        if (lineHashes_) {
            json_.key("partialFingerprints").beginObject().member(kLineHashKey, lineHashText(f.lineHash)).endObject();
        }
        json_.endObject();  // the result
    }

    void skipped(std::string_view name, std::string_view reason) override {
        // Held back until finish, since the notifications belong outside the results array that is
        // still open; false marks a warning.
        notes_.push_back({artifactUri(name), "skipped: not text: " + std::string(reason), false});
    }

    void failed(std::string_view name, std::string_view error) override {
        notes_.push_back({artifactUri(name), std::string(error), true});
    }

    void finish(const std::array<std::uint64_t, kClassCount>&, ClassSet, std::uint64_t) override {
        json_.endArray();  // the results
        // Inputs left out are the invocation's notifications, only when
        // there are any, so that other logs keep their bytes: skipped ones
        // as warnings, those that could not be read as errors, which make
        // the execution unsuccessful (their results are missing).
        if (!notes_.empty()) {
            // One input that could not be read is enough to make the execution unsuccessful;
            // skipped inputs alone leave it successful.
            const bool failures = std::any_of(notes_.begin(), notes_.end(), [](const Note& n) { return n.error; });
            json_.key("invocations").beginArray().beginObject().key("executionSuccessful").boolean(!failures);
            json_.key("toolExecutionNotifications").beginArray();
            for (const Note& note : notes_) {
                json_.beginObject().member("level", note.error ? "error" : "warning");
                json_.key("message").beginObject().member("text", note.text).endObject();
                json_.key("locations").beginArray().beginObject().key("physicalLocation").beginObject();
                json_.key("artifactLocation").beginObject().member("uri", note.uri).endObject();
                json_.endObject().endObject().endArray().endObject();  // the location, the locations, the notification
            }
            json_.endArray().endObject().endArray();  // the notifications, the invocation, the invocations
        }
        // Closes what the constructor opened and left open, innermost first: the run object, the
        // runs array and the root object.
        json_.endObject().endArray().endObject().newline();  // the run, the runs
    }

private:
    text::JsonWriter json_;
    bool lineHashes_;
    std::string uri_;
    NameCache names_;
    struct Note {
        std::string uri;
        std::string text;
        bool error;  // could not be read, rather than skipped
    };
    std::vector<Note> notes_;  // the inputs left out, in input order
};

}  // namespace

// The text writer is returned after the switch, so a value matching no case also gets a usable
// output rather than null. TextOutput keeps a reference to `out`, so the writer must outlive the
// object returned.
std::unique_ptr<Output> makeOutput(text::Writer& out, const OutputConfig& config) {
    switch (config.form) {
    case Form::Json: return std::make_unique<JsonOutput>(out, config.lineHashes);
    case Form::Sarif: return std::make_unique<SarifOutput>(out, config.toolVersion, config.classes, config.lineHashes);
    case Form::Text: break;
    }
    return std::make_unique<TextOutput>(out, config.color);
}

std::string lineHashText(std::uint64_t hash) {
    std::string out;
    // The hash is written as two 32-bit halves, high half first, each padded to eight digits so
    // that the length is fixed: 0x1F becomes 000000000000001f.
    appendHex(out, static_cast<std::uint32_t>(hash >> 32), 8, HexCase::Lower);
    appendHex(out, static_cast<std::uint32_t>(hash), 8, HexCase::Lower);
    return out;
}

// A name found in the table wins; the general category is consulted only without one. Private-use
// and surrogate code points have categories of their own, but noncharacters share theirs with
// unassigned ones and have to be told apart by value.
std::string characterName(CodePoint c) {
    std::string scratch;
    const ucd::Lookup name = ucd::name::lookup(c, scratch);
    if (name.found) return std::string(name.label);
    const std::string_view gc = ucd::valueOf(ucd::property(ucd::PropertyId::Category), c, scratch);
    if (gc == "Co") return "<private-use>";
    if (gc == "Cs") return "<surrogate>";
    // Besides the block U+FDD0 to U+FDEF, the last two code points of each plane are
    // noncharacters. The mask drops the plane and the lowest bit, so U+1FFFE and U+1FFFF both give
    // 0xFFFE.
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return "<noncharacter>";
    return "<unassigned>";
}

std::string artifactUri(std::string_view name) {
    std::string out;
    if (name.starts_with('/')) out = "file://";
    for (const char ch : name) {
        // Made unsigned first, since a byte from 0x80 up is negative where char is signed and
        // would be widened to a wrong value for appendHex. Encoding goes byte by byte, so a
        // two-byte UTF-8 character gives two escapes, and '%' is itself escaped, which keeps a
        // literal "%20" in a name distinct from a space.
        const auto b = static_cast<unsigned char>(ch);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                           b == '.' || b == '_' || b == '~' || b == '/';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            appendHex(out, b, 2);
        }
    }
    return out;
}

}  // namespace tallix::check
