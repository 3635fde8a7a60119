#include "check/output.hpp"

#include "base/code_point.hpp"
#include "report/json.hpp"
#include "report/names.hpp"
#include "text/utf8.hpp"
#include "ucd/name.hpp"
#include "ucd/registry.hpp"
#include "ucd/single.hpp"

namespace tallix::check {
namespace {

// The names of the code points met last, by code point: names are looked up
// once for the many findings of the same few characters.
class NameCache {
public:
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
        CodePoint cp = -1;
        std::string name;
    };
    std::array<Slot, kSlots> slots_;
};

// Whether s goes into JSON as it is, between quotes.
bool plainJson(std::string_view s) {
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') return false;
    }
    return true;
}

// A JSON string, quickly when it needs no escapes.
void putJsonString(text::Writer& out, std::string_view s, bool plain) {
    if (plain) {
        out.put('"');
        out.put(s);
        out.put('"');
    } else {
        report::writeJsonString(out, s);
    }
}

const char* const kBold = "\x1b[1m";
const char* const kClassColor = "\x1b[1;35m";
const char* const kCaretColor = "\x1b[1;32m";
const char* const kReset = "\x1b[0m";

class TextOutput : public Output {
public:
    TextOutput(text::Writer& out, bool color) : out_(out), color_(color) {}

    void input(std::string_view name) override { name_ = report::shownName(name); }

    void finding(const Finding& f) override {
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

    void finish(const std::array<std::uint64_t, kClassCount>&, ClassSet, std::uint64_t) override {}

private:
    text::Writer& out_;
    bool color_;
    std::string name_;
    NameCache names_;
};

class JsonOutput : public Output {
public:
    explicit JsonOutput(text::Writer& out) : out_(out) { out_.put("{\"findings\":["); }

    void input(std::string_view name) override {
        name_ = name;
        plainName_ = plainJson(name_);
    }

    void finding(const Finding& f) override {
        if (!first_) out_.put(',');
        first_ = false;
        out_.put("{\"file\":");
        putJsonString(out_, name_, plainName_);
        out_.put(",\"line\":");
        out_.putInt(static_cast<std::int64_t>(f.pos.line));
        out_.put(",\"column\":");
        out_.putInt(static_cast<std::int64_t>(f.pos.column));
        out_.put(",\"byte\":");
        out_.putInt(static_cast<std::int64_t>(f.pos.byte));
        out_.put(",\"cp\":\"");
        out_.put(formatCodePoint(f.cp));
        out_.put("\",\"name\":");
        const std::string& charName = names_(f.cp);
        putJsonString(out_, charName, plainJson(charName));
        out_.put(",\"class\":\"");
        out_.put(className(f.cls));
        out_.put("\",\"reason\":");
        report::writeJsonString(out_, reasonText(f));
        out_.put('}');
    }

    void finish(const std::array<std::uint64_t, kClassCount>& counts, ClassSet classes, std::uint64_t files) override {
        out_.put("],\"counts\":{");
        bool first = true;
        for (std::size_t i = 0; i < kClassCount; ++i) {
            if ((classes & (1u << i)) == 0) continue;
            if (!first) out_.put(',');
            first = false;
            out_.put('"');
            out_.put(kClassNames[i]);
            out_.put("\":");
            out_.putInt(static_cast<std::int64_t>(counts[i]));
        }
        out_.put("},\"files\":");
        out_.putInt(static_cast<std::int64_t>(files));
        out_.put("}\n");
    }

private:
    text::Writer& out_;
    std::string name_;
    bool plainName_ = true;
    bool first_ = true;
    NameCache names_;
};

class SarifOutput : public Output {
public:
    SarifOutput(text::Writer& out, std::string_view version, ClassSet classes) : out_(out) {
        out_.put(
            "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\",\"runs\":[{"
            "\"tool\":{\"driver\":{\"name\":\"tallix\",\"version\":");
        report::writeJsonString(out_, version);
        out_.put(",\"informationUri\":\"https://www.unicode.org/reports/tr39/\",\"rules\":[");
        // nfc, the last class, only when asked for: rules are found by
        // their index.
        const std::size_t rules = (classes & bit(Class::Nfc)) != 0 ? kClassCount : kClassCount - 1;
        for (std::size_t i = 0; i < rules; ++i) {
            if (i > 0) out_.put(',');
            out_.put("{\"id\":\"");
            out_.put(kClassNames[i]);
            out_.put("\",\"shortDescription\":{\"text\":");
            report::writeJsonString(out_, kClassDescriptions[i]);
            out_.put("},\"defaultConfiguration\":{\"level\":\"");
            out_.put(i == static_cast<std::size_t>(Class::Nonascii) || i == static_cast<std::size_t>(Class::Bom) ||
                             i == static_cast<std::size_t>(Class::Nfc)
                         ? "note"
                         : "warning");
            out_.put("\"}}");
        }
        out_.put("]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[");
    }

    void input(std::string_view name) override { uri_ = artifactUri(name); }

    void finding(const Finding& f) override {
        if (!first_) out_.put(',');
        first_ = false;
        std::string message = formatCodePoint(f.cp) + " " + names_(f.cp);
        if (const std::string reason = reasonText(f); !reason.empty()) {
            message += " (";
            message += reason;
            message += ')';
        }
        out_.put("{\"ruleId\":\"");
        out_.put(className(f.cls));
        out_.put("\",\"ruleIndex\":");
        out_.putInt(static_cast<std::int64_t>(f.cls));
        out_.put(",\"message\":{\"text\":");
        report::writeJsonString(out_, message);
        out_.put("},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":");
        report::writeJsonString(out_, uri_);
        out_.put("},\"region\":{\"startLine\":");
        out_.putInt(static_cast<std::int64_t>(f.pos.line));
        out_.put(",\"startColumn\":");
        out_.putInt(static_cast<std::int64_t>(f.pos.column));
        out_.put(",\"charOffset\":");
        out_.putInt(static_cast<std::int64_t>(f.pos.index));
        out_.put(",\"charLength\":1,\"byteOffset\":");
        out_.putInt(static_cast<std::int64_t>(f.pos.byte));
        out_.put("}}}]}");
    }

    void finish(const std::array<std::uint64_t, kClassCount>&, ClassSet, std::uint64_t) override { out_.put("]}]}\n"); }

private:
    text::Writer& out_;
    std::string uri_;
    bool first_ = true;
    NameCache names_;
};

}  // namespace

std::unique_ptr<Output> makeOutput(text::Writer& out, const OutputConfig& config) {
    switch (config.form) {
    case Form::Json: return std::make_unique<JsonOutput>(out);
    case Form::Sarif: return std::make_unique<SarifOutput>(out, config.toolVersion, config.classes);
    case Form::Text: break;
    }
    return std::make_unique<TextOutput>(out, config.color);
}

std::string characterName(CodePoint c) {
    std::string scratch;
    const ucd::Lookup name = ucd::name::lookup(c, scratch);
    if (name.found) return std::string(name.label);
    const std::string_view gc = ucd::valueOf(ucd::property(ucd::PropertyId::Category), c, scratch);
    if (gc == "Co") return "<private-use>";
    if (gc == "Cs") return "<surrogate>";
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return "<noncharacter>";
    return "<unassigned>";
}

std::string artifactUri(std::string_view name) {
    std::string out;
    if (name.starts_with('/')) out = "file://";
    for (const char ch : name) {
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
