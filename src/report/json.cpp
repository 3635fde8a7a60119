#include "report/json.hpp"

#include <array>

#include "text/utf8.hpp"

namespace tallix::report {

namespace {

// Bytes written as they are without a second look: printable ASCII but the
// quotation mark and the backslash.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x80; ++b) plain[static_cast<std::size_t>(b)] = b != '"' && b != '\\';
    return plain;
}();

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes
// there are not one.
std::size_t validSequence(std::string_view s, std::size_t i) {
    text::Utf8Step step = text::decodeUtf8(s.substr(i));
    return step.kind == text::Utf8Step::Valid ? static_cast<std::size_t>(step.length) : 0;
}

// Writes member separators and keys of one object.
class Object {
public:
    explicit Object(text::Writer& out) : out_(out) { out_.put('{'); }
    void key(std::string_view k) {
        if (!first_) out_.put(',');
        first_ = false;
        writeJsonString(out_, k);
        out_.put(':');
    }
    void close() { out_.put('}'); }

private:
    text::Writer& out_;
    bool first_ = true;
};

void stringMember(text::Writer& out, Object& o, std::string_view key, std::string_view value) {
    if (value.empty()) return;
    o.key(key);
    writeJsonString(out, value);
}

void setMember(text::Writer& out, Object& o, std::string_view key, std::uint32_t set, const ucd::LabelSet& labels) {
    if (set == 0) return;
    o.key(key);
    out.put('[');
    bool first = true;
    ucd::forEachLabel(set, labels, [&](std::string_view item) {
        if (!first) out.put(',');
        first = false;
        writeJsonString(out, item);
    });
    out.put(']');
}

void countMember(text::Writer& out, Object& o, std::string_view key, const std::optional<std::int64_t>& v) {
    if (!v) return;
    o.key(key);
    out.putInt(*v);
}

void histMember(text::Writer& out, Object& o, std::string_view key, const std::optional<ucd::Counts>& h) {
    if (!h || h->empty()) return;
    o.key(key);
    Object inner(out);
    for (const auto& [label, count] : *h) {
        inner.key(label);
        out.putInt(count);
    }
    inner.close();
}

void textMapMember(text::Writer& out, Object& o, std::string_view key, const std::optional<TextMap>& m) {
    if (!m || m->empty()) return;
    o.key(key);
    Object inner(out);
    for (const auto& [k, v] : *m) {
        inner.key(k);
        writeJsonString(out, v);
    }
    inner.close();
}

// "measures": the counts, then per form "yes", "no" or "unknown", and
// where it first stops being so ("nfc_at").
void measuresMember(text::Writer& out, Object& o, const std::optional<measure::MeasureResult>& m) {
    if (!m) return;
    o.key("measures");
    Object inner(out);
    const std::pair<std::string_view, std::uint64_t> counts[] = {
        {"bytes", m->bytes}, {"code_points", m->codePoints}, {"graphemes", m->graphemes}, {"words", m->words},
        {"lines", m->lines}, {"widest_line", m->widestLine}, {"width", m->width},
    };
    for (const auto& [key, value] : counts) {
        inner.key(key);
        out.putInt(static_cast<std::int64_t>(value));
    }
    constexpr std::string_view kKeys[] = {"nfc", "nfd", "nfkc", "nfkd"};
    for (int f = 0; f < measure::kForms; ++f) {
        const measure::FormResult& r = m->forms[f];
        inner.key(kKeys[f]);
        writeJsonString(out, r.verdict == measure::Verdict::Yes  ? "yes"
                             : r.verdict == measure::Verdict::No ? "no"
                                                                 : "unknown");
        if (r.verdict != measure::Verdict::Yes) {
            inner.key(std::string(kKeys[f]) + "_at");
            writeJsonString(out, r.position());
        }
    }
    inner.close();
}

// The summary members shared by both documents; the aggregate carries its
// character count between the unassigned count and the histograms.
void summaryMembers(text::Writer& out, Object& o, const AggregateResult& d) {
    stringMember(out, o, "encoding", d.encoding);
    textMapMember(out, o, "encodings", d.encodings);
    stringMember(out, o, "age", d.age);
    countMember(out, o, "assigned", d.assigned);
    countMember(out, o, "unassigned", d.unassigned);
    countMember(out, o, "chars", d.chars);
    for (const ucd::Property& p : ucd::properties()) {
        if (p.counted()) histMember(out, o, p.countsKey, d.histograms[ucd::indexOf(p.id)]);
    }
    stringMember(out, o, "normalized", d.normalized);
    textMapMember(out, o, "norm", d.norm);
    measuresMember(out, o, d.measures);
}

}  // namespace

void writeJsonString(text::Writer& out, std::string_view s) {
    out.put('"');
    std::size_t start = 0;  // first byte not yet written
    std::size_t i = 0;
    auto flushTo = [&](std::size_t end) {
        if (end > start) out.put(s.substr(start, end - start));
    };
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (kPlain[c]) {
            ++i;
            continue;
        }
        if (c < 0x80) {
            flushTo(i);
            switch (c) {
            case '"': out.put("\\\""); break;
            case '\\': out.put("\\\\"); break;
            case '\n': out.put("\\n"); break;
            case '\r': out.put("\\r"); break;
            case '\t': out.put("\\t"); break;
            case '\b': out.put("\\b"); break;
            case '\f': out.put("\\f"); break;
            default: {
                char esc[] = {'\\', 'u', '0', '0', hexDigit(c >> 4, HexCase::Lower), hexDigit(c, HexCase::Lower)};
                out.put(std::string_view(esc, sizeof esc));
            }
            }
            start = ++i;
            continue;
        }
        std::size_t n = validSequence(s, i);
        if (n == 0) {
            flushTo(i);
            out.put("\xEF\xBF\xBD");
            start = ++i;
            continue;
        }
        if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            flushTo(i);
            out.put(static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
            start = i + 3;
        }
        i += n;
    }
    flushTo(i);
    out.put('"');
}

void writeJsonRecord(text::Writer& out, const CharRecord& r) {
    Object o(out);
    o.key("cp");
    writeJsonString(out, r.cp());
    stringMember(out, o, "char", r.character());
    for (const ucd::Property& p : ucd::properties()) {
        if (!p.perCharacter()) continue;
        if (p.kind == ucd::PropertyKind::Set) {
            setMember(out, o, p.recordKey, r.set(p), p.setLabels());
        } else {
            stringMember(out, o, p.recordKey, r.text(p));
        }
    }
    o.close();
}

Status writeJson(text::Writer& out, const AggregateResult& doc) {
    Object o(out);
    summaryMembers(out, o, doc);
    o.close();
    out.put('\n');
    return out.flush();
}

void writeJsonObject(text::Writer& out, const AggregateResult& doc, const std::string* name) {
    Object o(out);
    if (name != nullptr) {
        o.key("name");
        writeJsonString(out, *name);
    }
    summaryMembers(out, o, doc);
    o.close();
}

Status writeJson(text::Writer& out, const DetailResult& doc) {
    Object o(out);
    o.key("chars");
    out.put('[');
    bool first = true;
    CharRecord record;
    for (const auto& g : doc.groups) {
        bool more = g.forEach([&](CodePoint c) {
            if (!first) out.put(',');
            first = false;
            record.fill(c);
            writeJsonRecord(out, record);
            return !out.failed();
        });
        if (!more) break;
    }
    out.put(']');
    summaryMembers(out, o, doc.summary);
    o.close();
    out.put('\n');
    return out.flush();
}

}  // namespace tallix::report
