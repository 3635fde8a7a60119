/*
 * Holds the larger operations of the shared table types: ordering histogram rows, joining a long
 * name with its alias, and turning counters into a map.
 */
#include "ucd/range.hpp"

#include <algorithm>

namespace tallix::ucd {

std::vector<Entry> sortedEntries(const std::optional<Counts>& counts) {
    std::vector<Entry> entries;
    if (!counts) {
        return entries;
    }
    entries.reserve(counts->size());
    for (const auto& [label, count] : *counts) {
        entries.push_back(Entry{label, count});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count) {
            return a.count > b.count;
        }
        // Equal counts need this tie-break because std::sort does not keep their input order.
        return a.label < b.label;
    });
    return entries;
}

std::string LongNames::withShort(std::string_view shortAlias) const {
    const Lookup name = find(shortAlias);
    if (!name.found) {
        return std::string(shortAlias);
    }
    std::string out;
    // The 3 covers the added " (" and ")".
    out.reserve(name.label.size() + shortAlias.size() + 3);
    out.append(name.label).append(" (").append(shortAlias).push_back(')');
    return out;
}

std::optional<Counts> LabelCounts::map(const LabelSet& labels) const {
    // Counters exist only once something was counted, so an empty vector means no observations.
    if (counts_.empty()) {
        return std::nullopt;
    }
    Counts out;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        if (counts_[i] != 0) {
            out.emplace(std::string(labels[i]), counts_[i]);
        }
    }
    return out;
}

}  // namespace tallix::ucd
