/*
 * Turns a run's per-input code point counts into a JSON document and reads such a document back
 * under strict checks. When writing, the first input or the finish opens the document, inputs go
 * into one open array, and a callback can add members such as the measures while an input's object
 * is still open. When reading, the header members are checked first, then each input is checked in
 * full and handed to a callback before the next is looked at. The measures are parsed separately,
 * from the input's JSON object, while that callback runs.
 */
#include "report/partial.hpp"

#include <algorithm>
#include <optional>

#include "base/code_point.hpp"
#include "scan/legacy.hpp"
#include "text/utf8.hpp"
#include "ucd/registry.hpp"

namespace tallix::report {

namespace {

// An empty string counts as valid. Each round strips the bytes just decoded, and the first step
// that is not Valid settles the answer.
bool validUtf8(std::string_view s) {
    while (!s.empty()) {
        const text::Utf8Step step = text::decodeUtf8(s);
        if (step.kind != text::Utf8Step::Valid) return false;
        s.remove_prefix(static_cast<std::size_t>(step.length));
    }
    return true;
}

// Appends to `out` and, on a bad digit, leaves the bytes decoded so far in it, so the caller
// clears it first and drops it on failure. Only lowercase digits are taken: "c3" gives 12 * 16 + 3
// = 195, while "C3" is refused. An empty string succeeds and adds nothing.
bool fromHex(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    const auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // The even length checked above keeps hex[i + 1] in range.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Indexed like MeasureResult::forms. Writer and reader share the table, so its order decides which
// form a verdict belongs to.
constexpr std::string_view kFormKeys[] = {"nfc", "nfd", "nfkc", "nfkd"};
// Writing uses the enum value as an index and reading casts the index back, so both directions
// depend on this order.
constexpr std::string_view kVerdicts[] = {"yes", "no", "unknown"};  // by measure::Verdict

}  // namespace

// Takes effect once however often it is called. The object and the array it opens stay open until
// finish() closes them.
void PartialWriter::start() {
    if (started_) return;
    started_ = true;
    json_.beginObject()
        .member("tallix", "partial")
        .member("format", kPartialFormat)
        .member("unicode", ucd::kUnicodeVersion)
        .key("inputs")
        .beginArray();
}

void PartialWriter::input(const report::InputSource& in, const scan::CodePointCounts& counts,
                          const std::function<void(text::JsonWriter&)>& extra) {
    start();
    json_.beginObject().member("name", in.name);
    // The hex form is added only where the name as text cannot carry the exact bytes; readPartial
    // lets it override "name".
    if (!validUtf8(in.name)) {
        std::string hex;
        appendHexBytes(hex, in.name);
        json_.member("name_hex", hex);
    }
    json_.member("encoding", scan::label(in.encoding)).member("code_points", in.codePointCount);
    json_.key("counts").beginArray();
    // readPartial refuses code points that do not strictly ascend, so this relies on forEach
    // visiting them in that order.
    counts.forEach([&](CodePoint c, std::uint64_t n) { json_.beginArray().number(c).number(n).endArray(); });
    json_.endArray();
    if (extra) extra(json_);
    json_.endObject();
}

// Opening first gives a run without inputs a complete document too, with an empty "inputs" array.
// Call it once, after the last input, since nothing reopens the array.
Status PartialWriter::finish() {
    start();
    json_.endArray().endObject().newline();
    return out_.flush();
}

void writePartialMeasures(text::JsonWriter& json, const measure::MeasureResult& m) {
    const std::pair<std::string_view, std::uint64_t> counts[] = {
        {"bytes", m.bytes}, {"code_points", m.codePoints}, {"graphemes", m.graphemes}, {"words", m.words},
        {"lines", m.lines}, {"widest_line", m.widestLine}, {"width", m.width}};
    json.key("measures").beginObject();
    for (const auto& [key, value] : counts) json.member(key, value);
    for (int f = 0; f < measure::kForms; ++f) {
        const measure::FormResult& r = m.forms[f];
        json.key(kFormKeys[f]).beginArray().string(kVerdicts[static_cast<int>(r.verdict)]);
        if (r.verdict != measure::Verdict::Yes) json.number(r.at.line).number(r.at.column);
        json.endArray();
    }
    json.endObject();
}

// Expects `in` as readPartial hands it over, with its name, count and object filled in. A missing
// member is a success that answers nullopt; once the member is there, all counts and all forms are
// required.
Result<std::optional<measure::MeasureResult>> readPartialMeasures(std::string_view source, std::size_t position,
                                                                  const PartialInput& in) {
    const text::JsonValue* measures = in.object != nullptr ? in.object->member("measures") : nullptr;
    if (measures == nullptr) return std::nullopt;
    const auto refuse = [&](const std::string& why) {
        return fail(std::string(source) + ": not a tallix partial document: input " + std::to_string(position) +
                    " has " + why);
    };
    if (measures->object() == nullptr) return refuse("malformed measures");
    measure::MeasureResult m;
    // Mirrors the table in writePartialMeasures: a key renamed in one has to be renamed in the
    // other, or reading refuses what was written.
    const std::pair<std::string_view, std::uint64_t*> counts[] = {
        {"bytes", &m.bytes}, {"code_points", &m.codePoints}, {"graphemes", &m.graphemes}, {"words", &m.words},
        {"lines", &m.lines}, {"widest_line", &m.widestLine}, {"width", &m.width}};
    for (const auto& [key, value] : counts) {
        const text::JsonValue* v = measures->member(key);
        if (v == nullptr || v->integer() == nullptr || *v->integer() < 0) {
            return refuse("no measure \"" + std::string(key) + "\"");
        }
        *value = static_cast<std::uint64_t>(*v->integer());
    }
    if (m.codePoints != in.codePointCount) return refuse("measures that do not match its code points");
    for (int f = 0; f < measure::kForms; ++f) {
        const text::JsonValue* v = measures->member(kFormKeys[f]);
        const text::JsonArray* a = v != nullptr ? v->array() : nullptr;
        const std::string bad = "a malformed \"" + std::string(kFormKeys[f]) + "\" measure";
        // The order matters: element 0 is looked at only once the array is known to hold one.
        if (a == nullptr || a->empty() || (*a)[0].string() == nullptr) return refuse(bad);
        const auto* verdict = std::ranges::find(kVerdicts, *(*a)[0].string());
        if (verdict == std::end(kVerdicts)) return refuse(bad);
        measure::FormResult& r = m.forms[f];
        // The position in kVerdicts is the enum value, so "no" at index 1 becomes Verdict 1.
        r.verdict = static_cast<measure::Verdict>(verdict - std::begin(kVerdicts));
        if (r.verdict == measure::Verdict::Yes) {
            if (a->size() != 1) return refuse(bad);
            continue;
        }
        // The size test comes first so that elements 1 and 2 exist. Lines start at 1, but column 0
        // is accepted.
        if (a->size() != 3 || (*a)[1].integer() == nullptr || (*a)[2].integer() == nullptr || *(*a)[1].integer() < 1 ||
            *(*a)[2].integer() < 0) {
            return refuse(bad);
        }
        // The document stores only line and column, so the name is taken from the input itself.
        r.name = in.name;
        r.at = {static_cast<std::uint64_t>(*(*a)[1].integer()), static_cast<std::uint64_t>(*(*a)[2].integer())};
    }
    return m;
}

// Inputs are handed over as they pass, so when the third is refused `each` has already taken two.
// A caller that merges as it goes has to discard that state on an error.
Status readPartial(std::string_view source, std::string_view text,
                   const std::function<Status(PartialInput& input)>& each) {
    const std::string where(source);
    const auto refuse = [&](const std::string& why) { return fail(where + ": not a tallix partial document: " + why); };

    Result<text::JsonValue> doc = text::parseJson(text);
    if (!doc) return refuse(doc.error().text());
    const text::JsonValue* kind = doc->member("tallix");
    if (kind == nullptr || kind->string() == nullptr || *kind->string() != "partial") {
        return refuse("no \"tallix\":\"partial\" member");
    }
    const text::JsonValue* format = doc->member("format");
    if (format == nullptr || format->integer() == nullptr) return refuse("no format version");
    // Tested for equality, so older and newer formats are refused alike, with a message of their
    // own rather than as malformed.
    if (*format->integer() != kPartialFormat) {
        return fail(where + ": partial format " + std::to_string(*format->integer()) +
                    " is not supported (this tallix reads format " + std::to_string(kPartialFormat) + ")");
    }
    const text::JsonValue* unicode = doc->member("unicode");
    if (unicode == nullptr || unicode->string() == nullptr) return refuse("no Unicode version");
    if (*unicode->string() != ucd::kUnicodeVersion) {
        return fail(where + ": partial made with Unicode " + *unicode->string() + " tables; these are Unicode " +
                    std::string(ucd::kUnicodeVersion));
    }
    const text::JsonValue* inputs = doc->member("inputs");
    if (inputs == nullptr || inputs->array() == nullptr) return refuse("no \"inputs\" array");

    std::size_t position = 0;
    for (const text::JsonValue& item : *inputs->array()) {
        ++position;
        const std::string at = "input " + std::to_string(position);
        PartialInput in;
        // Points into the tree owned by `doc`, so it must not be kept once this function returns.
        in.object = &item;
        const text::JsonValue* name = item.member("name");
        const text::JsonValue* encoding = item.member("encoding");
        const text::JsonValue* count = item.member("code_points");
        const text::JsonValue* counts = item.member("counts");
        if (name == nullptr || name->string() == nullptr) return refuse(at + " has no name");
        in.name = *name->string();
        // When present, the hex bytes replace the readable name, which is cleared first because
        // fromHex appends.
        if (const text::JsonValue* hex = item.member("name_hex"); hex != nullptr) {
            in.name.clear();
            if (hex->string() == nullptr || !fromHex(*hex->string(), in.name)) {
                return refuse(at + " has a bad name_hex");
            }
        }
        // Stays false for a missing or non-string encoding too, so those cases end in the same
        // refusal as an unknown label. The legacy labels are tried only after kEncodings has no
        // match.
        bool known = false;
        if (encoding != nullptr && encoding->string() != nullptr) {
            for (const scan::Encoding e : scan::kEncodings) {
                if (scan::label(e) == *encoding->string()) {
                    in.encoding = e;
                    known = true;
                }
            }
            if (!known) {
                if (const std::optional<scan::Encoding> legacy = scan::legacyByLabel(*encoding->string())) {
                    in.encoding = *legacy;
                    known = true;
                }
            }
        }
        if (!known) return refuse(at + " has no known encoding");
        if (count == nullptr || count->integer() == nullptr || *count->integer() < 0) {
            return refuse(at + " has no code point count");
        }
        in.codePointCount = static_cast<std::uint64_t>(*count->integer());
        if (counts == nullptr || counts->array() == nullptr) return refuse(at + " has no counts");
        std::uint64_t sum = 0;
        // Starts below zero so that U+0000 can pass the strict comparison as the first code point.
        CodePoint last = -1;
        for (const text::JsonValue& pair : *counts->array()) {
            const text::JsonArray* p = pair.array();
            if (p == nullptr || p->size() != 2 || (*p)[0].integer() == nullptr || (*p)[1].integer() == nullptr) {
                return refuse(at + " has a malformed count");
            }
            const std::int64_t c = *(*p)[0].integer();
            const std::int64_t n = *(*p)[1].integer();
            // Strict ascent also rules out duplicates: 10 then 65 passes, 65 then 10 or 65 twice
            // does not. The range is checked on the 64-bit value, before it is narrowed to a
            // CodePoint.
            if (c <= last || c > 0x10FFFF || n <= 0) return refuse(at + " has a count out of order or range");
            last = static_cast<CodePoint>(c);
            sum += static_cast<std::uint64_t>(n);
            in.counts.emplace_back(static_cast<CodePoint>(c), static_cast<std::uint64_t>(n));
        }
        // Counts of 1 and 2 need "code_points" to be 3; an empty list passes only with 0.
        if (sum != in.codePointCount) return refuse(at + "'s counts do not add up to its code points");
        // An error from the callback ends the read and is passed on unchanged.
        if (Status s = each(in); !s) return s;
    }
    return {};
}

}  // namespace tallix::report
