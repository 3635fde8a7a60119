/*
 * Writes the aggregate and detail documents as JSON, straight to the output as the values are
 * visited. Both share summaryMembers, whose helpers leave out a member that has no content. The
 * writeJson functions each use a JsonWriter of their own and flush at the end. JsonPrinter passes
 * whole documents on to them, but for per-input reports it keeps one object open in its own writer
 * from the first input() to total(), which closes it and has to come last.
 */
#include "report/json.hpp"

#include <memory>
#include <string>

#include "report/printer.hpp"

namespace tallix::report {

namespace {

void stringMember(text::JsonWriter& json, std::string_view key, std::string_view value) {
    if (!value.empty()) json.member(key, value);
}

void setMember(text::JsonWriter& json, std::string_view key, std::uint32_t set, const ucd::LabelSet& labels) {
    if (set == 0) return;
    json.key(key).beginArray();
    ucd::forEachLabel(set, labels, [&](std::string_view item) { json.string(item); });
    json.endArray();
}

// Only an absent value is left out; a count of 0 is written.
void countMember(text::JsonWriter& json, std::string_view key, const std::optional<std::int64_t>& v) {
    if (v) json.member(key, *v);
}

// An absent histogram and an empty one look the same in the output: no member.
void histMember(text::JsonWriter& json, std::string_view key, const std::optional<ucd::Counts>& h) {
    if (!h || h->empty()) return;
    json.key(key).beginObject();
    for (const auto& [label, count] : *h) json.member(label, count);
    json.endObject();
}

void textMapMember(text::JsonWriter& json, std::string_view key, const std::optional<TextMap>& m) {
    if (!m || m->empty()) return;
    json.key(key).beginObject();
    for (const auto& [k, v] : *m) json.member(k, v);
    json.endObject();
}

// "measures": the counts, then per form "yes", "no" or "unknown", and
// where it first stops being so ("nfc_at").
void measuresMember(text::JsonWriter& json, const std::optional<measure::MeasureResult>& m) {
    if (!m) return;
    json.key("measures").beginObject();
    const std::pair<std::string_view, std::uint64_t> counts[] = {
        {"bytes", m->bytes}, {"code_points", m->codePoints}, {"graphemes", m->graphemes}, {"words", m->words},
        {"lines", m->lines}, {"widest_line", m->widestLine}, {"width", m->width},
    };
    for (const auto& [key, value] : counts) json.member(key, value);
    // Indexed by the same number as m->forms, so the order has to follow that of the forms, with a
    // key for each of the kForms.
    constexpr std::string_view kKeys[] = {"nfc", "nfd", "nfkc", "nfkd"};
    for (int f = 0; f < measure::kForms; ++f) {
        const measure::FormResult& r = m->forms[f];
        json.member(kKeys[f], r.verdict == measure::Verdict::Yes  ? "yes"
                              : r.verdict == measure::Verdict::No ? "no"
                                                                  : "unknown");
        // Written for "unknown" as well as for "no"; a form that holds throughout has no such
        // member.
        if (r.verdict != measure::Verdict::Yes) json.member(std::string(kKeys[f]) + "_at", r.position());
    }
    json.endObject();
}

// The summary members shared by both documents; the aggregate carries its
// character count between the unassigned count and the histograms.
void summaryMembers(text::JsonWriter& json, const AggregateResult& d) {
    stringMember(json, "encoding", d.encoding);
    textMapMember(json, "encodings", d.encodings);
    stringMember(json, "age", d.age);
    countMember(json, "assigned", d.assigned);
    countMember(json, "unassigned", d.unassigned);
    countMember(json, "chars", d.chars);
    // The order of ucd::properties() is the order of the members, here and in writeJsonRecord.
    for (const ucd::Property& p : ucd::properties()) {
        if (p.counted()) histMember(json, p.countsKey, d.histograms[ucd::indexOf(p.id)]);
    }
    stringMember(json, "normalized", d.normalized);
    textMapMember(json, "norm", d.norm);
    measuresMember(json, d.measures);
}

}  // namespace

void writeJsonRecord(text::JsonWriter& json, const CharRecord& r) {
    json.beginObject().member("cp", r.cp());
    stringMember(json, "char", r.character());
    for (const ucd::Property& p : ucd::properties()) {
        if (!p.perCharacter()) continue;
        if (p.kind == ucd::PropertyKind::Set) {
            setMember(json, p.recordKey, r.set(p), p.setLabels());
        } else {
            stringMember(json, p.recordKey, r.text(p));
        }
    }
    json.endObject();
}

Status writeJson(text::Writer& out, const AggregateResult& doc) {
    text::JsonWriter json(out);
    writeJsonObject(json, doc);
    json.newline();
    return out.flush();
}

// Only a null `name` leaves the member out; an empty name is still written, as it does not pass
// through stringMember.
void writeJsonObject(text::JsonWriter& json, const AggregateResult& doc, const std::string* name) {
    json.beginObject();
    if (name != nullptr) json.member("name", *name);
    summaryMembers(json, doc);
    json.endObject();
}

Status writeJson(text::Writer& out, const DetailResult& doc) {
    text::JsonWriter json(out);
    json.beginObject().key("chars").beginArray();
    // One record is refilled for each code point, so it has to be written before the next fill.
    CharRecord record;
    for (const auto& g : doc.groups) {
        // Returning false ends the walk through the group once the output has failed, and the
        // break below then ends the walk through the groups. The closing brackets are still
        // issued, and flush() gives the status.
        bool more = g.forEach([&](CodePoint c) {
            record.fill(c);
            writeJsonRecord(json, record);
            return !out.failed();
        });
        if (!more) break;
    }
    json.endArray();
    // The summary joins the object that already holds the "chars" array, so its own `chars` count
    // has to be absent here, or the key would appear twice.
    summaryMembers(json, doc.summary);
    json.endObject().newline();
    return out.flush();
}

namespace {

// The report as one JSON document; per input, {"files":[...],"total":{...}}.
class JsonPrinter final : public Printer {
public:
    explicit JsonPrinter(text::Writer& out) : out_(out), json_(out) {}

    Status detail(const DetailResult& doc) override { return writeJson(out_, doc); }
    Status aggregate(const AggregateResult& doc) override { return writeJson(out_, doc); }

    Status input(const std::string& name, const AggregateResult& doc) override {
        openFiles();
        writeJsonObject(json_, doc, &name);
        // Reports the state of the output without a flush; that is left to total().
        return out_.status();
    }

    Status total(const AggregateResult& doc) override {
        // Opens the list even if no input came, so the result is then {"files":[],"total":{...}}.
        openFiles();
        json_.endArray().key("total");
        writeJsonObject(json_, doc);
        json_.endObject().newline();
        return out_.flush();
    }

private:
    // Opened on first use, not in the constructor, because detail() and aggregate() write a
    // document of their own to the same output.
    void openFiles() {
        if (filesOpen_) return;
        filesOpen_ = true;
        json_.beginObject().key("files").beginArray();
    }

    // Held by reference, as is usual for the printers' output: it has to outlive the printer.
    text::Writer& out_;
    text::JsonWriter json_;
    bool filesOpen_ = false;
};

}  // namespace

std::unique_ptr<Printer> makeJsonPrinter(text::Writer& out) { return std::make_unique<JsonPrinter>(out); }

}  // namespace tallix::report
