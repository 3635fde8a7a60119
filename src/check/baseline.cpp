/*
 * Turns the JSON or SARIF output of a check into a counted set of known findings, against which
 * the findings of another run are cancelled. parse recognises the two shapes and passes each entry
 * to add, which counts by file, code point and class, keeping entries with a line hash apart from
 * those without. take uses up one matching entry per finding, so two recorded entries cover two
 * findings and a third is left over. Since take lowers the counts, a Baseline is spent by one pass
 * over the findings.
 */
#include "check/baseline.hpp"

#include <optional>
#include <utility>

#include "check/classes.hpp"
#include "check/output.hpp"
#include "text/json_value.hpp"

namespace tallix::check {
namespace {

// Goes from digit to value and accepts both cases; -1 marks any other character. Within this
// namespace it hides the function of the same name that goes from value to digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "U+XXXX" as the outputs write it: four to six hexadecimal digits.
std::optional<CodePoint> codePointOf(std::string_view s) {
    // The length bound leaves at most six digits, so `v` cannot overflow. "U+41" is too short;
    // "U+110000" passes here and is refused by the range test at the end.
    if (s.size() < 6 || s.size() > 8 || !s.starts_with("U+")) return std::nullopt;
    std::uint32_t v = 0;
    for (const char c : s.substr(2)) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    if (v > kMaxCodePoint) return std::nullopt;
    return static_cast<CodePoint>(v);
}

// The index in kClassNames is cast straight to a Class, so the names must stand in the order of
// the enumerators.
std::optional<Class> classOf(std::string_view s) {
    for (std::size_t i = 0; i < kClassCount; ++i) {
        if (kClassNames[i] == s) return static_cast<Class>(i);
    }
    return std::nullopt;
}

// Sixteen hexadecimal digits, as lineHashText writes them.
std::optional<std::uint64_t> lineHashOf(std::string_view s) {
    // Sixteen digits fill 64 bits exactly, so the sum below cannot overflow; a hash written
    // without its leading zeros is refused.
    if (s.size() != 16) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
}

// Gives null for a missing member as well as for one that is no string, so callers need a single
// test.
const std::string* stringAt(const text::JsonValue& v, std::string_view key) {
    const text::JsonValue* m = v.member(key);
    return m != nullptr ? m->string() : nullptr;
}

Error wrong(std::string_view where, std::string_view what) {
    return Error(std::string(where) + ": " + std::string(what));
}

}  // namespace

Result<Baseline> Baseline::parse(std::string_view document) {
    Result<text::JsonValue> parsed = text::parseJson(document);
    if (!parsed) return std::unexpected(Error("not JSON: " + parsed.error().text()));
    const text::JsonValue& doc = *parsed;
    if (doc.object() == nullptr) return fail("not the JSON or SARIF output of a check");
    Baseline b;
    // Decides the shape: a document with both "findings" and "runs" is read by its findings alone.
    // An empty array gives an empty baseline, not an error.
    if (const text::JsonValue* findings = doc.member("findings")) {
        const text::JsonArray* all = findings->array();
        if (all == nullptr) return std::unexpected(wrong("findings", "not an array"));
        for (std::size_t i = 0; i < all->size(); ++i) {
            const text::JsonValue& f = (*all)[i];
            const std::string where = "findings[" + std::to_string(i) + "]";
            const std::string* file = stringAt(f, "file");
            const std::string* cp = stringAt(f, "cp");
            const std::string* cls = stringAt(f, "class");
            if (file == nullptr || cp == nullptr || cls == nullptr) {
                return std::unexpected(wrong(where, "needs the strings \"file\", \"cp\" and \"class\""));
            }
            const std::optional<CodePoint> c = codePointOf(*cp);
            if (!c) return std::unexpected(wrong(where, "\"cp\" is not a code point: " + *cp));
            const std::optional<Class> k = classOf(*cls);
            if (!k) return std::unexpected(wrong(where, "\"class\" is not a class: " + *cls));
            std::optional<std::uint64_t> hash;
            if (const text::JsonValue* h = f.member("line_hash")) {
                // The null test comes first, so the string is parsed only when there is one. An
                // entry without the member is accepted and leaves `hash` empty.
                if (h->string() == nullptr || !(hash = lineHashOf(*h->string()))) {
                    return std::unexpected(wrong(where, "\"line_hash\" is not sixteen hexadecimal digits"));
                }
            }
            b.add(*file, *c, *k, hash ? &*hash : nullptr);
        }
        return b;
    }
    const text::JsonValue* runs = doc.member("runs");
    if (runs == nullptr) return fail("not the JSON or SARIF output of a check: no \"findings\" or \"runs\"");
    if (runs->array() == nullptr) return std::unexpected(wrong("runs", "not an array"));
    // Tells take to compare files as artifact URIs, the form in which these entries name them.
    b.sarif_ = true;
    // The results of all runs go into the same baseline; which run an entry came from is not kept.
    for (std::size_t r = 0; r < runs->array()->size(); ++r) {
        const text::JsonValue* results = (*runs->array())[r].member("results");
        const std::string run = "runs[" + std::to_string(r) + "]";
        if (results == nullptr || results->array() == nullptr) {
            return std::unexpected(wrong(run, "no \"results\" array"));
        }
        for (std::size_t i = 0; i < results->array()->size(); ++i) {
            const text::JsonValue& res = (*results->array())[i];
            const std::string where = run + ".results[" + std::to_string(i) + "]";
            const std::string* rule = stringAt(res, "ruleId");
            const text::JsonValue* message = res.member("message");
            const std::string* textOf = message != nullptr ? stringAt(*message, "text") : nullptr;
            const text::JsonValue* locations = res.member("locations");
            const std::string* uri = nullptr;
            // Only the first location counts. A break anywhere in the chain leaves `uri` null,
            // which the test below reports.
            if (locations != nullptr && locations->array() != nullptr && !locations->array()->empty()) {
                const text::JsonValue* physical = locations->array()->front().member("physicalLocation");
                const text::JsonValue* artifact = physical != nullptr ? physical->member("artifactLocation") : nullptr;
                uri = artifact != nullptr ? stringAt(*artifact, "uri") : nullptr;
            }
            if (rule == nullptr || textOf == nullptr || uri == nullptr) {
                return std::unexpected(wrong(where, "needs \"ruleId\", \"message\".\"text\" and a location's \"uri\""));
            }
            const std::optional<Class> k = classOf(*rule);
            if (!k) return std::unexpected(wrong(where, "\"ruleId\" is not a class: " + *rule));
            // The message starts with the code point: "U+202E RIGHT-TO-LEFT OVERRIDE".
            const std::string_view label = std::string_view(*textOf).substr(0, textOf->find(' '));
            // A message without a space is taken whole, because substr then gets npos as its
            // length; a bare "U+202E" is therefore accepted.
            const std::optional<CodePoint> c = codePointOf(label);
            if (!c) return std::unexpected(wrong(where, "the message does not start with a code point"));
            std::optional<std::uint64_t> hash;
            if (const text::JsonValue* prints = res.member("partialFingerprints")) {
                if (const text::JsonValue* h = prints->member(kLineHashKey)) {
                    if (h->string() == nullptr || !(hash = lineHashOf(*h->string()))) {
                        return std::unexpected(wrong(where, "the line hash is not sixteen hexadecimal digits"));
                    }
                }
            }
            b.add(*uri, *c, *k, hash ? &*hash : nullptr);
        }
    }
    return b;
}

void Baseline::add(std::string file, CodePoint cp, Class cls, const std::uint64_t* lineHash) {
    // The first entry for a key creates its slot; repeated entries raise a count, so duplicates
    // are kept.
    Slot& slot = slots_[Key{std::move(file), cp, static_cast<std::uint8_t>(cls)}];
    if (lineHash != nullptr) {
        ++slot.byLine[*lineHash];
    } else {
        ++slot.anyLine;
    }
    ++size_;
}

bool Baseline::take(std::string_view name, const Finding& f) {
    // Spares the conversion to a URI when there is nothing left to match.
    if (slots_.empty()) return false;
    // Declared outside the condition because the lookup key only views this string.
    std::string uri;
    if (sarif_) uri = artifactUri(name);
    const auto it = slots_.find(KeyView{sarif_ ? std::string_view(uri) : name, f.cp, static_cast<std::uint8_t>(f.cls)});
    if (it == slots_.end()) return false;
    Slot& slot = it->second;
    // The exact line is tried first, so entries without a hash are saved for findings that need
    // them. With one entry for hash H and one without, a finding on H and another elsewhere both
    // match; in the other order the finding on H could use up the entry the second one needs.
    if (const auto line = slot.byLine.find(f.lineHash); line != slot.byLine.end()) {
        // Erased at zero, so an empty byLine means that no entry with a hash is left.
        if (--line->second == 0) slot.byLine.erase(line);
    } else if (slot.anyLine > 0) {
        --slot.anyLine;
    } else {
        return false;
    }
    // Dropping spent slots lets the early test for an empty baseline work; `slot` must not be used
    // after this.
    if (slot.byLine.empty() && slot.anyLine == 0) slots_.erase(it);
    return true;
}

}  // namespace tallix::check
