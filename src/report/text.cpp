#include "report/text.hpp"

#include <algorithm>

#include "report/names.hpp"
#include "ucd/bidi.hpp"
#include "ucd/binprop.hpp"
#include "ucd/block.hpp"
#include "ucd/category.hpp"
#include "ucd/eaw.hpp"
#include "ucd/emoji.hpp"
#include "ucd/script.hpp"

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

void writeNamedHistogram(text::Writer& out, std::string_view title, const std::vector<histRow>& rows,
                         const ColumnsFunc& columns) {
    if (rows.empty()) return;
    std::size_t shortW = 0, longW = 0;
    std::int64_t greatest = 0;
    for (const auto& r : rows) {
        shortW = std::max(shortW, r.short_.size());
        longW = std::max(longW, r.long_.size());
        greatest = std::max(greatest, r.count);
    }
    auto fixed = static_cast<std::int64_t>(shortW + digits(greatest) + (longW > 0 ? longW + 8 : 6));
    std::int64_t barW = static_cast<std::int64_t>(columns()) - fixed;
    if (barW <= 0) barW = 1;

    out.put(title);
    out.put('\n');
    for (const auto& r : rows) {
        out.put("  ");
        out.put(r.short_);
        out.pad(shortW - r.short_.size());
        out.put("  ");
        if (!r.long_.empty()) {
            out.put(r.long_);
            out.pad(longW - r.long_.size());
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
    std::vector<ucd::Entry> entries = ucd::SortedEntries(hist);
    std::vector<histRow> rows;
    rows.reserve(entries.size());
    for (const auto& e : entries) rows.push_back({e.label, longName(std::string_view(e.label)), e.count});
    writeNamedHistogram(out, title, rows, columns);
    return true;
}

std::string_view noLongName(std::string_view) { return {}; }
std::string_view sameName(std::string_view v) { return v; }
template <ucd::Lookup (*Name)(std::string_view)>
std::string_view longNameOf(std::string_view v) {
    ucd::Lookup l = Name(v);
    return l.found ? l.label : std::string_view{};
}

bool isEmpty(const std::optional<ucd::Counts>& h) { return !h || h->empty(); }

}  // namespace

Status writeAggregateTabular(text::Writer& out, const aggregateResult& doc, const ColumnsFunc& columns) {
    std::vector<std::string_view> labels;
    if (!doc.Encoding.empty() || (doc.Encodings && !doc.Encodings->empty())) labels.push_back("Encoding");
    if (!doc.Age.empty()) labels.push_back("Maximum age");
    if (doc.Assigned && doc.Chars) labels.push_back("Assigned");
    if (doc.Unassigned && *doc.Unassigned > 0) labels.push_back("Unassigned");
    if (!doc.Normalized.empty()) labels.push_back("Normalized");
    std::size_t width = labelWidth(labels);

    bool wrote = writeEncodingLines(out, "", width, doc.Encoding, doc.Encodings);
    if (!doc.Age.empty()) {
        writeLabeled(out, "", width, "Maximum age", doc.Age);
        wrote = true;
    }
    if (doc.Assigned && doc.Chars) {
        std::string v = std::to_string(*doc.Assigned);
        if (*doc.Assigned == *doc.Chars) {
            v.append(" (all)");
        } else {
            v.push_back('/');
            v.append(std::to_string(*doc.Chars));
        }
        writeLabeled(out, "", width, "Assigned", v);
        wrote = true;
    }
    if (doc.Unassigned && *doc.Unassigned > 0) {
        writeLabeled(out, "", width, "Unassigned", std::to_string(*doc.Unassigned));
        wrote = true;
    }
    if (!doc.Normalized.empty()) {
        writeLabeled(out, "", width, "Normalized", doc.Normalized);
        wrote = true;
    }

    struct Section {
        std::string_view title;
        const std::optional<ucd::Counts>* hist;
        std::string_view (*longName)(std::string_view);
    };
    const Section sections[] = {
        {"Ages:", &doc.Ages, noLongName},
        {"Categories:", &doc.Categories, longNameOf<ucd::category::Name>},
        {"Blocks:", &doc.Blocks, noLongName},
        {"Scripts:", &doc.Scripts, longNameOf<ucd::script::Name>},
        {"Widths:", &doc.EAW, longNameOf<ucd::eaw::Name>},
        {"Bidi classes:", &doc.Bidi, longNameOf<ucd::bidi::Name>},
        {"Numeric types:", &doc.Numeric, sameName},
        {"Emoji:", &doc.Emoji, noLongName},
        {"Properties:", &doc.Props, noLongName},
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

void writeCharBlock(text::Writer& out, std::size_t width, const charRecord& r) {
    out.put(r.CP);
    if (!r.Char.empty()) {
        out.put(" '");
        out.put(r.Char);
        out.put('\'');
    }
    out.put('\n');
    auto line = [&](std::string_view label, std::string_view value) {
        if (!value.empty()) writeLabeled(out, "  ", width, label, value);
    };
    writeLabeled(out, "  ", width, "Age", r.Age.empty() ? std::string_view("<unassigned>") : r.Age);
    line("Name", r.Name);
    if (!r.Category.empty()) line("Category", ucd::category::Label(r.Category));
    if (!r.Block.empty()) line("Block", ucd::block::Label(r.Block));
    if (!r.Script.empty()) line("Script", ucd::script::Label(r.Script));
    if (!r.EAW.empty()) line("Width", ucd::eaw::Label(r.EAW));
    if (!r.Bidi.empty()) line("Bidi", ucd::bidi::Label(r.Bidi));
    line("Numeric", r.Numeric);
    line("Emoji", propListLabels(r.Emoji, ucd::emoji::Label));
    line("Props", propListLabels(r.Props, ucd::binprop::Label));
    line("NFC_QC", r.NFCQC);
    line("NFD_QC", r.NFDQC);
    line("NFKC_QC", r.NFKCQC);
    line("NFKD_QC", r.NFKDQC);
}

namespace {

bool carriesNothing(const aggregateResult& a) {
    return a.Encoding.empty() && a.Age.empty() && a.Normalized.empty() && (!a.Encodings || a.Encodings->empty()) &&
           (!a.Norm || a.Norm->empty()) && isEmpty(a.Ages) && isEmpty(a.Categories) && isEmpty(a.Blocks) &&
           isEmpty(a.Scripts) && isEmpty(a.EAW) && isEmpty(a.Bidi) && isEmpty(a.Numeric) && isEmpty(a.Emoji) &&
           isEmpty(a.Props) && !a.Assigned && !a.Unassigned;
}

}  // namespace

Status writeDetailTabular(text::Writer& out, const detailResult& doc, const ColumnsFunc& columns) {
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
            writeCharBlock(out, width, charFromCodePoint(c));
            return !out.failed();
        });
        if (!more) return out.status();
    }
    aggregateResult summary = doc.summary;
    if (doc.records > 0) summary.Chars = static_cast<std::int64_t>(doc.records);
    if (carriesNothing(summary)) return out.status();
    if (printed) out.put('\n');
    return writeAggregateTabular(out, summary, columns);
}

}  // namespace tallix::report
