/*
 * Counts code points, notes where each is first met, and joins the two into rows for text or JSON.
 * An input runs from begin through feed or follow to end. While a tentative input is open, its
 * counts stay in input_ and its first places lie in firsts_ from inputFirsts_ on, so end can add
 * or remove them as a whole. The position fields describe the next code point, so feed calls
 * noteFirst before it moves them on.
 */
#include "check/inventory.hpp"

#include <algorithm>

#include "check/output.hpp"
#include "report/names.hpp"
#include "report/record.hpp"
#include "text/json_writer.hpp"
#include "ucd/binprop.hpp"
#include "ucd/registry.hpp"
#include "ucd/single.hpp"

namespace tallix::check {

// seen_ has one flag for each value from 0 to 0x10FFFF. into_ points at a member of this same
// object.
Inventory::Inventory(bool tentative) : tentative_(tentative), seen_(0x110000, false) {
    if (tentative_) into_ = &input_;
}

void Inventory::begin(std::string_view name, unsigned unitWidth, std::uint64_t start, scan::LegacyLengths* legacy) {
    names_.emplace_back(name);
    inputFirsts_ = firsts_.size();
    unitShift_ = unitWidth == 4 ? 2 : unitWidth == 2 ? 1 : 0;
    oneByte_ = unitWidth == 0;
    legacy_ = legacy;
    line_ = 1;
    column_ = 0;
    byte_ = start;
    afterCR_ = false;
}

void Inventory::follow(const Inventory& part) {
    // The part began at a line start; its first positions move down by the
    // lines before.
    const std::uint64_t lines = line_ - 1;
    const auto input = static_cast<std::uint32_t>(names_.size() - 1);
    for (const auto& [c, first] : part.firsts_) {
        const auto u = static_cast<std::uint32_t>(c);
        // What was seen before came earlier in the run, so its first place stands.
        if (seen_[u]) continue;
        seen_[u] = true;
        firsts_.push_back({c, {input, first.line + lines, first.column, first.byte}});
    }
    into_->addAll(*part.into_);
    if (part.line_ > 1) {
        column_ = part.column_;
        lineEndColumn_ = part.lineEndColumn_;
    } else {
        // The part held no line end, so its characters only lengthen the current line.
        column_ += part.column_;
    }
    line_ += part.line_ - 1;
    byte_ = part.byte_;
    afterCR_ = part.afterCR_;
}

void Inventory::end(bool readInFull) {
    if (!tentative_) return;
    if (readInFull) {
        counts_.addAll(input_);
    } else {
        // The flags must be cleared while firsts_ still lists the characters; otherwise a later
        // input could not note them as new. No remaining entry refers to the name removed below.
        for (std::size_t i = inputFirsts_; i < firsts_.size(); ++i)
            seen_[static_cast<std::uint32_t>(firsts_[i].first)] = false;
        firsts_.resize(inputFirsts_);
        names_.pop_back();
    }
    input_.clear();
}

void Inventory::noteFirst(CodePoint c) {
    seen_[static_cast<std::uint32_t>(c)] = true;
    // A line feed right after a carriage return belongs to the line the
    // carriage return ended.
    const bool crlf = c == '\n' && afterCR_;
    const std::uint64_t line = crlf ? line_ - 1 : line_;
    const std::uint64_t column = crlf ? lineEndColumn_ + 1 : column_ + 1;
    firsts_.push_back({c, {static_cast<std::uint32_t>(names_.size() - 1), line, column, byte_}});
}

// Reads counts_ alone, so a tentative input shows up only after end(true).
std::vector<Inventory::Row> Inventory::rows() const {
    std::vector<Row> out;
    std::vector<std::pair<CodePoint, First>> firsts = firsts_;
    // Sorted by code point so that one forward walk can match them with the counts, which relies
    // on forEach going upwards too.
    std::sort(firsts.begin(), firsts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t i = 0;
    counts_.forEach([&](CodePoint c, std::uint64_t n) {
        while (i < firsts.size() && firsts[i].first < c) ++i;
        out.push_back({c, n, i < firsts.size() ? firsts[i].second : First{0, 0, 0, 0}});
    });
    // Equal counts fall back to the code point, which makes the order the same on every run.
    std::sort(out.begin(), out.end(),
              [](const Row& a, const Row& b) { return a.count != b.count ? a.count > b.count : a.cp < b.cp; });
    return out;
}

namespace {

// The character itself when it shows as itself.
std::string shown(CodePoint c) {
    // These would be unseen or could reorder the rest of the row, so the cell stays empty.
    if (ucd::binprop::has(c, "Default_Ignorable_Code_Point") || ucd::binprop::has(c, "Bidi_Control")) return {};
    return report::printableChar(c);
}

bool isWide(CodePoint c) {
    std::string scratch;
    const std::string_view w = ucd::valueOf(ucd::property(ucd::PropertyId::EastAsianWidth), c, scratch);
    return w == "W" || w == "F";
}

}  // namespace

// Builds all rows before writing any, since a column's width is that of its longest entry. The
// place comes last and needs no padding.
void Inventory::writeText(text::Writer& out) const {
    struct Line {
        std::string count, cp, ch, name, category, script, first;
        bool wide;
    };
    std::vector<Line> lines;
    std::size_t wCount = 0, wCp = 0, wName = 0, wCat = 0, wScript = 0;
    for (const Row& r : rows()) {
        report::CharRecord rec;
        rec.fill(r.cp);
        Line l{std::to_string(r.count),
               rec.cp(),
               shown(r.cp),
               characterName(r.cp),
               std::string(rec.text(ucd::property(ucd::PropertyId::Category))),
               std::string(rec.text(ucd::property(ucd::PropertyId::Script))),
               report::shownName(names_[r.first.input]) + ":" + std::to_string(r.first.line) + ":" +
                   std::to_string(r.first.column),
               isWide(r.cp)};
        wCount = std::max(wCount, l.count.size());
        wCp = std::max(wCp, l.cp.size());
        wName = std::max(wName, l.name.size());
        wCat = std::max(wCat, l.category.size());
        wScript = std::max(wScript, l.script.size());
        lines.push_back(std::move(l));
    }
    for (const Line& l : lines) {
        // Counts are aligned to the right: beside 1200, a 7 gets three spaces before it.
        out.put(std::string(wCount - l.count.size(), ' '));
        out.put(l.count);
        out.put("  ");
        out.put(l.cp);
        out.put(std::string(wCp - l.cp.size() + 2, ' '));
        // The character in a two-column cell (wide characters fill it).
        out.put(l.ch);
        out.put(std::string(l.wide ? 0 : l.ch.empty() ? 2 : 1, ' '));
        out.put("  ");
        out.put(l.name);
        out.put(std::string(wName - l.name.size() + 2, ' '));
        out.put(l.category);
        out.put(std::string(wCat - l.category.size() + 2, ' '));
        out.put(l.script);
        out.put(std::string(wScript - l.script.size() + 2, ' '));
        out.put(l.first);
        out.put('\n');
    }
}

// Unlike the text rows, these carry the byte offset, and the file name goes to the writer without
// passing through shownName.
void Inventory::writeJson(text::Writer& out) const {
    text::JsonWriter json(out);
    json.beginArray();
    for (const Row& r : rows()) {
        report::CharRecord rec;
        rec.fill(r.cp);
        json.beginObject().member("count", r.count).member("cp", rec.cp());
        if (const std::string ch = shown(r.cp); !ch.empty()) json.member("char", ch);
        json.member("name", characterName(r.cp))
            .member("category", rec.text(ucd::property(ucd::PropertyId::Category)))
            .member("script", rec.text(ucd::property(ucd::PropertyId::Script)))
            .member("file", names_[r.first.input])
            .member("line", r.first.line)
            .member("column", r.first.column)
            .member("byte", r.first.byte)
            .endObject();
    }
    json.endArray().newline();
}

}  // namespace tallix::check
