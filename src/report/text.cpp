#include "report/text.hpp"

#include "report/names.hpp"

#include <algorithm>

#include "ucd/single.hpp"

namespace tallix::report {

void writeLabeled(text::Writer& out, std::string_view prefix, std::size_t width, std::string_view label,
                  std::string_view value) {
    out.put(prefix);
    if (label.size() < width) out.pad(width - label.size());
    out.put(label);
    out.put(": ");
    out.put(value);
    out.put('\n');
}

std::size_t labelWidth(const std::vector<std::string_view>& labels) {
    std::size_t w = 0;
    for (auto l : labels) w = std::max(w, l.size());
    return w;
}

std::size_t labelWidth(std::initializer_list<std::string_view> labels) {
    return labelWidth(std::vector<std::string_view>(labels));
}

bool writeEncodingLines(text::Writer& out, std::string_view prefix, std::size_t width, std::string_view encoding,
                        const std::optional<TextMap>& encodings) {
    if (!encoding.empty()) {
        writeLabeled(out, prefix, width, "Encoding", encoding);
        return true;
    }
    if (!encodings || encodings->empty()) return false;
    out.put(prefix);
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
    if (width <= 0 || greatest <= 0 || count <= 0) return "";
    // count * width stays far inside 64 bits: counts are bounded by the
    // bytes read, widths by the terminal. Computed in 128 bits regardless.
    __extension__ using Wide = __int128;
    auto cells = static_cast<std::int64_t>((static_cast<Wide>(count) * width + greatest / 2) / greatest);
    cells = std::clamp<std::int64_t>(cells, 1, width);
    std::string bar;
    bar.reserve(static_cast<std::size_t>(cells) * 3);
    for (std::int64_t i = 0; i < cells; ++i) bar += "\u2588";
    return bar;
}

namespace {

std::size_t digits(std::int64_t v) {
    std::size_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

}  // namespace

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
    auto fixed = static_cast<std::int64_t>(shortW + digits(greatest) + (longW > 0 ? longW + 8 : 6));
    std::int64_t barW = static_cast<std::int64_t>(columns()) - fixed;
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
    for (const auto& e : entries) rows.push_back({e.label, longName(std::string_view(e.label)), e.count});
    writeNamedHistogram(out, title, rows, columns);
    return true;
}

std::string_view noLongName(std::string_view) { return {}; }
std::string_view sameName(std::string_view v) { return v; }
template <const ucd::SingleProperty& kProperty>
std::string_view longNameOf(std::string_view v) {
    ucd::Lookup l = kProperty.longName(v);
    return l.found ? l.label : std::string_view{};
}

bool isEmpty(const std::optional<ucd::Counts>& h) { return !h || h->empty(); }

}  // namespace

Status writeAggregateTabular(text::Writer& out, const AggregateResult& doc, const ColumnsFunc& columns) {
    std::vector<std::string_view> labels;
    if (!doc.encoding.empty() || (doc.encodings && !doc.encodings->empty())) labels.push_back("Encoding");
    if (!doc.age.empty()) labels.push_back("Maximum age");
    if (doc.assigned && doc.chars) labels.push_back("Assigned");
    if (doc.unassigned && *doc.unassigned > 0) labels.push_back("Unassigned");
    if (!doc.normalized.empty()) labels.push_back("Normalized");
    std::size_t width = labelWidth(labels);

    bool wrote = writeEncodingLines(out, "", width, doc.encoding, doc.encodings);
    if (!doc.age.empty()) {
        writeLabeled(out, "", width, "Maximum age", doc.age);
        wrote = true;
    }
    if (doc.assigned && doc.chars) {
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

    struct Section {
        std::string_view title;
        const std::optional<ucd::Counts>* hist;
        std::string_view (*longName)(std::string_view);
    };
    const Section sections[] = {
        {"Ages:", &doc.ages, noLongName},
        {"Categories:", &doc.categories, longNameOf<ucd::kCategory>},
        {"Blocks:", &doc.blocks, noLongName},
        {"Scripts:", &doc.scripts, longNameOf<ucd::kScript>},
        {"Widths:", &doc.widths, longNameOf<ucd::kEastAsianWidth>},
        {"Bidi classes:", &doc.bidi, longNameOf<ucd::kBidiClass>},
        {"Numeric types:", &doc.numeric, sameName},
        {"Emoji:", &doc.emoji, noLongName},
        {"Properties:", &doc.props, noLongName},
    };
    for (const auto& s : sections) {
        if (isEmpty(*s.hist)) continue;
        if (wrote) out.put('\n');
        section(out, s.title, *s.hist, columns, s.longName);
        wrote = true;
        if (out.failed()) break;
    }
    return out.status();
}

void writeCharBlock(text::Writer& out, std::size_t width, const CharRecord& r) {
    out.put(r.cp);
    if (!r.character.empty()) {
        out.put(" '");
        out.put(r.character);
        out.put('\'');
    }
    out.put('\n');
    auto line = [&](std::string_view label, std::string_view value) {
        if (!value.empty()) writeLabeled(out, "  ", width, label, value);
    };
    writeLabeled(out, "  ", width, "Age", r.age.empty() ? std::string_view("<unassigned>") : r.age);
    line("Name", r.name);
    if (!r.category.empty()) line("Category", ucd::kCategory.withLongName(r.category));
    if (!r.block.empty()) line("Block", ucd::kBlock.withLongName(r.block));
    if (!r.script.empty()) line("Script", ucd::kScript.withLongName(r.script));
    if (!r.width.empty()) line("Width", ucd::kEastAsianWidth.withLongName(r.width));
    if (!r.bidi.empty()) line("Bidi", ucd::kBidiClass.withLongName(r.bidi));
    line("Numeric", r.numeric);
    line("Emoji", joinLabels(r.emoji));
    line("Props", joinLabels(r.props));
    line("NFC_QC", r.nfcQc);
    line("NFD_QC", r.nfdQc);
    line("NFKC_QC", r.nfkcQc);
    line("NFKD_QC", r.nfkdQc);
}

namespace {

bool carriesNothing(const AggregateResult& a) {
    return a.encoding.empty() && a.age.empty() && a.normalized.empty() && (!a.encodings || a.encodings->empty()) &&
           (!a.norm || a.norm->empty()) && isEmpty(a.ages) && isEmpty(a.categories) && isEmpty(a.blocks) &&
           isEmpty(a.scripts) && isEmpty(a.widths) && isEmpty(a.bidi) && isEmpty(a.numeric) && isEmpty(a.emoji) &&
           isEmpty(a.props) && !a.assigned && !a.unassigned;
}

}  // namespace

Status writeDetailTabular(text::Writer& out, const DetailResult& doc, const ColumnsFunc& columns) {
    const std::size_t width = labelWidth({"Age", "Name", "Category", "Block", "Script", "Width", "Bidi", "Numeric",
                                          "Emoji", "Props", "NFC_QC", "NFD_QC", "NFKC_QC", "NFKD_QC"});
    bool printed = false;
    for (const auto& g : doc.groups) {
        if (g.count == 0) continue;
        if (printed) out.put('\n');
        printed = true;
        if (doc.groups.size() > 1) {
            out.put(shownName(g.name));
            out.put('\n');
        }
        writeLabeled(out, "", 8, "Encoding", g.encoding);
        bool first = true;
        bool more = g.forEach([&](CodePoint c) {
            if (!first) out.put('\n');
            first = false;
            writeCharBlock(out, width, makeRecord(c));
            return !out.failed();
        });
        if (!more) return out.status();
    }
    AggregateResult summary = doc.summary;
    if (doc.records > 0) summary.chars = static_cast<std::int64_t>(doc.records);
    if (carriesNothing(summary)) return out.status();
    if (printed) out.put('\n');
    return writeAggregateTabular(out, summary, columns);
}

}  // namespace tallix::report
