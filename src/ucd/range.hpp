// The shape shared by every Unicode property table: constant code-point
// ranges generated from the UCD, the binary search over them, the answer of
// a lookup, and the histogram of labels with its display order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_point.hpp"

namespace tallix::ucd {

// The answer of a lookup. `label` points at constant table text (or, for
// template names, at the caller's scratch string).
struct Lookup {
    std::string_view label;
    bool found;
};

// One table entry: every code point from lo to hi (inclusive) has `label`.
template <class Label>
struct BasicRange {
    CodePoint lo;
    CodePoint hi;
    Label label;
};

// Entry of a single-valued property table; the label is an index into the
// table's LabelSet.
using LabeledRange = BasicRange<std::uint16_t>;

// Entry whose label is an offset into a text pool (the character names).
using TextRange = BasicRange<std::uint32_t>;

// Entry of a property list without labels (emoji and binary properties):
// a code point has the property exactly when an entry covers it.
struct RangeEntry {
    CodePoint lo;
    CodePoint hi;
};

// Binary search over ranges sorted by lo and not overlapping: the position
// of the entry that covers c, or -1. Works for any entry type with lo and hi.
template <class R>
constexpr std::ptrdiff_t searchRanges(std::span<const R> table, CodePoint c) {
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(table.size()) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t mid = (lo + hi) / 2;
        if (table[mid].lo > c) {
            hi = mid - 1;
        } else if (c > table[mid].hi) {
            lo = mid + 1;
        } else {
            return mid;
        }
    }
    return -1;
}

template <class R, std::size_t N>
constexpr std::ptrdiff_t searchRanges(const R (&table)[N], CodePoint c) {
    return searchRanges(std::span<const R>(table), c);
}

// The labels of one generated table, stored back to back in one pool:
// label i runs from start[i] to start[i + 1]. The generator sorts them by
// bytes, so the index of a text is found by binary search. Holding offsets
// rather than pointers keeps the generated arrays free of relocations.
class LabelSet {
public:
    template <std::size_t P, std::size_t N>
    constexpr LabelSet(const char (&pool)[P], const std::uint16_t (&start)[N])
        : pool_(pool), start_(start), size_(N - 1) {}

    constexpr std::size_t size() const { return size_; }

    constexpr std::string_view operator[](std::size_t i) const {
        return {pool_ + start_[i], static_cast<std::size_t>(start_[i + 1] - start_[i])};
    }

    // Index of `text` among the labels, or -1.
    constexpr std::ptrdiff_t find(std::string_view text) const {
        std::size_t lo = 0;
        std::size_t hi = size_;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const int cmp = (*this)[mid].compare(text);
            if (cmp == 0) {
                return static_cast<std::ptrdiff_t>(mid);
            }
            if (cmp < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return -1;
    }

private:
    const char* pool_;
    const std::uint16_t* start_;
    std::size_t size_;
};

// A single-valued property: its ranges (one entry per data line of the
// source), its labels, and the label of code points no entry covers (or
// none, when those are not found).
class PropertyTable {
public:
    static constexpr int kNotFound = -1;

    template <std::size_t N>
    constexpr PropertyTable(const LabeledRange (&ranges)[N], LabelSet labels, int uncovered = kNotFound)
        : ranges_(ranges), labels_(labels), uncovered_(uncovered) {}

    // Label index of c: the covering entry's, else the uncovered label; -1
    // when not found. The range check comes first, so values outside
    // 0..0x10FFFF are never found, whatever the uncovered label.
    constexpr std::ptrdiff_t indexOf(CodePoint c) const {
        if (!inRange(c)) {
            return -1;
        }
        const std::ptrdiff_t i = searchRanges(ranges_, c);
        return i >= 0 ? ranges_[static_cast<std::size_t>(i)].label : uncovered_;
    }

    constexpr Lookup lookup(CodePoint c) const {
        const std::ptrdiff_t i = indexOf(c);
        if (i < 0) {
            return {{}, false};
        }
        return {labels_[static_cast<std::size_t>(i)], true};
    }

    constexpr const LabelSet& labels() const { return labels_; }
    constexpr std::span<const LabeledRange> ranges() const { return ranges_; }

private:
    std::span<const LabeledRange> ranges_;
    LabelSet labels_;
    int uncovered_;
};

// Long names of short aliases: two parallel label sets, the short aliases
// sorted by bytes and the long name of each (empty when it has none).
class LongNames {
public:
    constexpr LongNames(LabelSet shortNames, LabelSet longNames) : short_(shortNames), long_(longNames) {}

    // The long alias of a short alias, or ("", not found).
    constexpr Lookup find(std::string_view shortAlias) const {
        const std::ptrdiff_t i = short_.find(shortAlias);
        if (i < 0 || long_[static_cast<std::size_t>(i)].empty()) {
            return {{}, false};
        }
        return {long_[static_cast<std::size_t>(i)], true};
    }

    // "Long_Name (Short)" when the alias has a long name, else the alias itself.
    std::string withShort(std::string_view shortAlias) const;

private:
    LabelSet short_;
    LabelSet long_;
};

// Counts per label, as a histogram's map() answers them. std::string compares through
// char_traits<char>, which orders bytes as unsigned values, a prefix first.
using Counts = std::map<std::string, std::int64_t, std::less<>>;

// One histogram row.
struct Entry {
    std::string label;
    std::int64_t count;
};

// The rows in display order: greater count first, equal counts by label
// bytes ascending. Labels are unique, so the order is total.
std::vector<Entry> sortedEntries(const std::optional<Counts>& counts);

// Counts indexed by label position in a LabelSet. The counters are made on
// the first count, so "nothing counted" and "counted" stay distinct.
class LabelCounts {
public:
    // Adds n (a weight: the code point occurred n times) to label `index` of
    // a set of `size` labels. Weights below 1 count nothing.
    void add(std::size_t index, std::size_t size, std::int64_t n) {
        if (n < 1) {
            return;
        }
        if (counts_.empty()) {
            counts_.assign(size, 0);
        }
        counts_[index] += n;
    }

    bool empty() const { return counts_.empty(); }

    // The counted labels with their counts, or no map when nothing was counted.
    std::optional<Counts> map(const LabelSet& labels) const;

private:
    std::vector<std::int64_t> counts_;
};

// A short list of labels held in place, with no allocation: the answer of
// the emoji and binary-property lookups. Labels point at constant text.
class LabelList {
public:
    static constexpr std::size_t kCapacity = 32;

    // Appends a label; a full list ignores the rest (no table comes near it).
    constexpr void push_back(std::string_view label) {
        if (size_ < kCapacity) {
            items_[size_++] = label;
        }
    }

    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const std::string_view* begin() const { return items_.data(); }
    constexpr const std::string_view* end() const { return items_.data() + size_; }
    constexpr std::string_view operator[](std::size_t i) const { return items_[i]; }

private:
    std::array<std::string_view, kCapacity> items_{};
    std::size_t size_ = 0;
};

// Calls f(label) for each label of a set held as bits over `labels` (bit i:
// label i), in label order.
template <class F>
constexpr void forEachLabel(std::uint32_t set, const LabelSet& labels, F&& f) {
    for (; set != 0; set &= set - 1) {
        f(labels[static_cast<std::size_t>(__builtin_ctz(set))]);
    }
}

// The labels of such a set as a list.
constexpr LabelList labelList(std::uint32_t set, const LabelSet& labels) {
    LabelList out;
    forEachLabel(set, labels, [&](std::string_view label) { out.push_back(label); });
    return out;
}

}  // namespace tallix::ucd
