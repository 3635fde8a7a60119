/*
 * Turns aggregate and per-character results into aligned plain text, written piece by piece to a
 * text::Writer. Label and value lines share one layout: the label is padded on the left to a width
 * worked out beforehand, so the colons of a block line up. A detail report writes one block per
 * character and then hands its summary to the aggregate writer, which puts out the label lines,
 * the histograms in registry order and the measures last. Single writes are not checked; a failure
 * shows in the writer's status, which the loops poll to stop early and the report functions
 * return. The printer class at the end ties these functions to the Printer interface and adds
 * headings and flushes.
 */
#include "report/text.hpp"

#include "report/names.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "ucd/registry.hpp"

namespace tallix::report {

void writeLabeled(text::Writer& out, std::string_view prefix, std::size_t width, std::string_view label,
                  std::string_view value) {
    out.put(prefix);
    // The test keeps the unsigned subtraction from wrapping when a label is longer than the width;
    // such a label is written in full, unpadded. With width 11, "Encoding" gets three spaces
    // before it.
    if (label.size() < width) out.pad(width - label.size());
    out.put(label);
    out.put(": ");
    out.put(value);
    out.put('\n');
}

// Lengths are counted in bytes, and an empty list gives 0, which makes writeLabeled pad nothing.
std::size_t labelWidth(const std::vector<std::string_view>& labels) {
    std::size_t w = 0;
    for (auto l : labels) w = std::max(w, l.size());
    return w;
}

std::size_t labelWidth(std::initializer_list<std::string_view> labels) {
    // The vector has to be built explicitly: passing the list on as it is would choose this same
    // overload again and recurse without end.
    return labelWidth(std::vector<std::string_view>(labels));
}

// A single encoding takes precedence over the map, which is then not looked at. With neither,
// nothing is written and the answer is false, so the caller knows that no separating blank line is
// due.
bool writeEncodingLines(text::Writer& out, std::string_view prefix, std::size_t width, std::string_view encoding,
                        const std::optional<TextMap>& encodings) {
    if (!encoding.empty()) {
        writeLabeled(out, prefix, width, "Encoding", encoding);
        return true;
    }
    if (!encodings || encodings->empty()) return false;
    out.put(prefix);
    // 8 is the length of "Encoding"; the heading is right-aligned by hand because no value follows
    // it on its line.
    if (width > 8) out.pad(width - 8);
    out.put("Encoding:\n");
    for (const auto& [name, label] : *encodings) {  // keys in byte order
        out.put(prefix);
        out.put("  ");
        out.put(shownName(name));
        out.put(": ");
        out.put(label);
        out.put('\n');
    }
    return true;
}

std::string horizontalBar(std::int64_t count, std::int64_t greatest, std::int64_t width) {
    // Besides giving a zero count no bar at all, this keeps the division below from dividing by
    // zero.
    if (width <= 0 || greatest <= 0 || count <= 0) return "";
    // count * width stays far inside 64 bits: counts are bounded by the
    // bytes read, widths by the terminal. Computed in 128 bits regardless.
    __extension__ using Wide = __int128;
    // Adding half the divisor first rounds to the nearest cell. With count 3, greatest 8 and width
    // 20 this is (60 + 4) / 8 = 8 cells for an exact share of 7.5.
    auto cells = static_cast<std::int64_t>((static_cast<Wide>(count) * width + greatest / 2) / greatest);
    // The lower bound keeps small counts visible: 1 out of 1000 at width 20 computes to 0 cells
    // and is raised to 1. The upper bound holds the bar to the width even if count exceeds
    // greatest.
    cells = std::clamp<std::int64_t>(cells, 1, width);
    std::string bar;
    // The full block U+2588 takes three bytes in UTF-8.
    bar.reserve(static_cast<std::size_t>(cells) * 3);
    for (std::int64_t i = 0; i < cells; ++i) bar += "\u2588";
    return bar;
}

namespace {

// The number of decimal digits of a value that is not negative: 1 for 0, 4 for 1234.
std::size_t digits(std::int64_t v) {
    std::size_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

}  // namespace

// Works in two passes, since the column widths and the scale of the bars depend on all rows: the
// first finds the widest names and the greatest count, the second writes. The columns function is
// asked once per histogram, and not at all when there are no rows.
void writeNamedHistogram(text::Writer& out, std::string_view title, const std::vector<HistRow>& rows,
                         const ColumnsFunc& columns) {
    if (rows.empty()) return;
    std::size_t shortW = 0, longW = 0;
    std::int64_t greatest = 0;
    for (const auto& r : rows) {
        shortW = std::max(shortW, r.shortName.size());
        longW = std::max(longW, r.longName.size());
        greatest = std::max(greatest, r.count);
    }
    // What a row takes besides its bar: both names, the widest count and the gaps of two spaces,
    // four of them with long names and three without. For names of 2 and 16 bytes and a greatest
    // count of 1234 that is 2 + 4 + 24 = 30, leaving 50 cells of 80 columns. A change to the
    // spacing in the loop below must be matched here.
    auto fixed = static_cast<std::int64_t>(shortW + digits(greatest) + (longW > 0 ? longW + 8 : 6));
    std::int64_t barW = static_cast<std::int64_t>(columns()) - fixed;
    // On a very narrow terminal the bars shrink to one cell and the rows run past the edge; names
    // and counts are never cut.
    if (barW <= 0) barW = 1;

    out.put(title);
    out.put('\n');
    for (const auto& r : rows) {
        out.put("  ");
        out.put(r.shortName);
        out.pad(shortW - r.shortName.size());
        out.put("  ");
        if (!r.longName.empty()) {
            out.put(r.longName);
            out.pad(longW - r.longName.size());
            out.put("  ");
        }
        out.put(horizontalBar(r.count, greatest, barW));
        out.put("  ");
        out.putInt(r.count);
        out.put('\n');
    }
}

namespace {

// One histogram section: rows in display order, with the long name that
// `longName` finds for each label (empty for none).
template <class LongName>
bool section(text::Writer& out, std::string_view title, const std::optional<ucd::Counts>& hist,
             const ColumnsFunc& columns, LongName&& longName) {
    if (!hist || hist->empty()) return false;
    std::vector<ucd::Entry> entries = ucd::sortedEntries(hist);
    std::vector<HistRow> rows;
    rows.reserve(entries.size());
    // A row only views its names, so whatever longName's answer refers to must last until the
    // histogram is written.
    for (const auto& e : entries) rows.push_back({e.label, longName(std::string_view(e.label)), e.count});
    writeNamedHistogram(out, title, rows, columns);
    return true;
}

bool isEmpty(const std::optional<ucd::Counts>& h) { return !h || h->empty(); }

}  // namespace

namespace {

void writeMeasures(text::Writer& out, const measure::MeasureResult& m) {
    // These two are the longest labels of the block, 11 bytes each; a longer one added below has
    // to be listed here too.
    const std::size_t width = labelWidth({"Code points", "Widest line"});
    out.put("Measures:\n");
    writeLabeled(out, "  ", width, "Bytes", std::to_string(m.bytes));
    writeLabeled(out, "  ", width, "Code points", std::to_string(m.codePoints));
    writeLabeled(out, "  ", width, "Graphemes", std::to_string(m.graphemes));
    writeLabeled(out, "  ", width, "Words", std::to_string(m.words));
    writeLabeled(out, "  ", width, "Lines", std::to_string(m.lines));
    writeLabeled(out, "  ", width, "Widest line", std::to_string(m.widestLine));
    writeLabeled(out, "  ", width, "Width", std::to_string(m.width));
    // In the order of m.forms, which is indexed in step with it.
    constexpr std::string_view kNames[] = {"NFC", "NFD", "NFKC", "NFKD"};
    for (int f = 0; f < measure::kForms; ++f) {
        const measure::FormResult& r = m.forms[f];
        // The input's name as it may safely be shown, then line and column.
        const std::string at = shownName(r.name) + ":" + std::to_string(r.at.line) + ":" + std::to_string(r.at.column);
        std::string value;
        switch (r.verdict) {
        case measure::Verdict::Yes: value = "yes"; break;
        case measure::Verdict::No: value = "no, from " + at; break;
        case measure::Verdict::Unknown:
            value = "unknown: a normalization segment of more than " +
                    std::to_string(measure::NormalizationCheck::kSegmentLimit) + " code points at " + at;
            break;
        }
        writeLabeled(out, "  ", width, kNames[f], value);
    }
}

}  // namespace

Status writeAggregateTabular(text::Writer& out, const AggregateResult& doc, const ColumnsFunc& columns) {
    // Each condition here must match the one that guards the writing of the same line below, so
    // that the width fits exactly the labels that will appear.
    std::vector<std::string_view> labels;
    if (!doc.encoding.empty() || (doc.encodings && !doc.encodings->empty())) labels.push_back("Encoding");
    if (!doc.age.empty()) labels.push_back("Maximum age");
    if (doc.assigned && doc.chars) labels.push_back("Assigned");
    if (doc.unassigned && *doc.unassigned > 0) labels.push_back("Unassigned");
    if (!doc.normalized.empty()) labels.push_back("Normalized");
    std::size_t width = labelWidth(labels);

    // From here on, wrote records whether anything stands above, so that blank lines come only
    // between blocks and never first.
    bool wrote = writeEncodingLines(out, "", width, doc.encoding, doc.encodings);
    if (!doc.age.empty()) {
        writeLabeled(out, "", width, "Maximum age", doc.age);
        wrote = true;
    }
    if (doc.assigned && doc.chars) {
        // Reads "128 (all)" when every character is assigned, else a fraction such as "120/128".
        std::string v = std::to_string(*doc.assigned);
        if (*doc.assigned == *doc.chars) {
            v.append(" (all)");
        } else {
            v.push_back('/');
            v.append(std::to_string(*doc.chars));
        }
        writeLabeled(out, "", width, "Assigned", v);
        wrote = true;
    }
    if (doc.unassigned && *doc.unassigned > 0) {
        writeLabeled(out, "", width, "Unassigned", std::to_string(*doc.unassigned));
        wrote = true;
    }
    if (!doc.normalized.empty()) {
        writeLabeled(out, "", width, "Normalized", doc.normalized);
        wrote = true;
    }

    for (const ucd::Property& p : ucd::properties()) {
        if (!p.counted()) continue;
        const std::optional<ucd::Counts>& hist = doc.histograms[ucd::indexOf(p.id)];
        if (isEmpty(hist)) continue;
        if (wrote) out.put('\n');
        section(out, p.heading, hist, columns, [&p](std::string_view label) { return ucd::rowName(p, label); });
        wrote = true;
        if (out.failed()) break;
    }
    if (doc.measures && !out.failed()) {
        if (wrote) out.put('\n');
        writeMeasures(out, *doc.measures);
    }
    return out.status();
}

void writeCharBlock(text::Writer& out, std::size_t width, const CharRecord& r) {
    out.put(r.cp());
    if (!r.character().empty()) {
        out.put(" '");
        out.put(r.character());
        out.put('\'');
    }
    out.put('\n');
    for (const ucd::Property& p : ucd::properties()) {
        if (!p.perCharacter()) continue;
        if (p.kind == ucd::PropertyKind::Set) {
            // A set is a bit mask; an empty one gets no line.
            if (const std::uint32_t set = r.set(p); set != 0) {
                writeLabeled(out, "  ", width, p.field, joinLabels(set, p.setLabels()));
            }
            continue;
        }
        const std::string_view value = r.text(p);
        if (value.empty()) {
            // A property without a value shows its substitute text if it has one, and otherwise
            // its line is left out.
            if (!p.whenMissing.empty()) writeLabeled(out, "  ", width, p.field, p.whenMissing);
        } else if (p.fieldLongName) {
            writeLabeled(out, "  ", width, p.field, p.single->withLongName(value));
        } else {
            writeLabeled(out, "  ", width, p.field, value);
        }
    }
}

namespace {

// The width of the labels of a detail block: the widest field.
std::size_t fieldWidth() {
    std::size_t width = 0;
    for (const ucd::Property& p : ucd::properties()) {
        if (p.perCharacter()) width = std::max(width, p.field.size());
    }
    return width;
}

// The chars field is left out of the test on purpose of the caller's needs: by itself it yields no
// line in the summary, as it only serves as the total beside the assigned count.
bool carriesNothing(const AggregateResult& a) {
    for (const std::optional<ucd::Counts>& h : a.histograms) {
        if (!isEmpty(h)) return false;
    }
    return a.encoding.empty() && a.age.empty() && a.normalized.empty() && (!a.encodings || a.encodings->empty()) &&
           (!a.norm || a.norm->empty()) && !a.assigned && !a.unassigned && !a.measures;
}

}  // namespace

Status writeDetailTabular(text::Writer& out, const DetailResult& doc, const ColumnsFunc& columns) {
    const std::size_t width = fieldWidth();
    // One record is refilled for each character instead of being built anew.
    CharRecord record;
    bool printed = false;
    for (const auto& g : doc.groups) {
        if (g.count == 0) continue;
        if (printed) out.put('\n');
        printed = true;
        // The number of groups decides, counting those skipped as empty, so a lone input is shown
        // without its name.
        if (doc.groups.size() > 1) {
            out.put(shownName(g.name));
            out.put('\n');
        }
        writeLabeled(out, "", 8, "Encoding", g.encoding);
        bool first = true;
        bool more = g.forEach([&](CodePoint c) {
            if (!first) out.put('\n');
            first = false;
            record.fill(c);
            writeCharBlock(out, width, record);
            // Answering false ends the walk over the characters once the writer has failed.
            return !out.failed();
        });
        if (!more) return out.status();
    }
    // Copied because doc is const and the count of records, if any, replaces the character total
    // that the summary's assigned line is measured against.
    AggregateResult summary = doc.summary;
    if (doc.records > 0) summary.chars = static_cast<std::int64_t>(doc.records);
    if (carriesNothing(summary)) return out.status();
    if (printed) out.put('\n');
    return writeAggregateTabular(out, summary, columns);
}

namespace {

// The aligned text report; per input, each input's aggregate under a
// "==> NAME <==" heading, then the total's.
class TextPrinter final : public Printer {
public:
    TextPrinter(text::Writer& out, ColumnsFunc columns) : out_(out), columns_(std::move(columns)) {}

    Status detail(const DetailResult& doc) override {
        if (Status s = writeDetailTabular(out_, doc, columns_); !s) return s;
        return out_.flush();
    }

    // An aggregate of no characters and no measures prints nothing.
    Status aggregate(const AggregateResult& doc) override {
        if ((!doc.chars || *doc.chars == 0) && !doc.measures) return {};
        if (Status s = writeAggregateTabular(out_, doc, columns_); !s) return s;
        return out_.flush();
    }

    // Does not flush, unlike the other methods; what the inputs wrote is flushed by total, which
    // is expected after the last of them.
    Status input(const std::string& name, const AggregateResult& doc) override {
        if (inputs_ > 0) out_.put('\n');
        out_.put("==> ");
        out_.put(shownName(name));
        out_.put(" <==\n");
        if (Status s = writeAggregateTabular(out_, doc, columns_); !s) return s;
        // Counted only after the report was written without failure; the count also tells the next
        // heading that a blank line is due, and total prints it.
        ++inputs_;
        return out_.status();
    }

    Status total(const AggregateResult& doc) override {
        if (inputs_ > 0) out_.put('\n');
        out_.put("==> total: ");
        out_.putInt(inputs_);
        out_.put(inputs_ == 1 ? " input <==\n" : " inputs <==\n");
        if (Status s = writeAggregateTabular(out_, doc, columns_); !s) return s;
        return out_.flush();
    }

private:
    // Held by reference, so the writer must outlive the printer.
    text::Writer& out_;
    ColumnsFunc columns_;
    std::int64_t inputs_ = 0;
};

}  // namespace

std::unique_ptr<Printer> makeTextPrinter(text::Writer& out, ColumnsFunc columns) {
    return std::make_unique<TextPrinter>(out, std::move(columns));
}

}  // namespace tallix::report
