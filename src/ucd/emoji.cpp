/*
 * Classifies a code point by searching sorted range lists, one per emoji property, each found
 * through the property's index in kProps. classIndex picks at most one class from three of the
 * lists, and reportSet adds a bit for each of three further properties that applies. emojiClass
 * names the class, and reportProps turns the bits into labels, in the byte order kReport keeps.
 */
#include "ucd/emoji.hpp"

#include "ucd/tables/emoji.inc"

namespace tallix::ucd::emoji {
namespace {

constexpr LabelSet kProps{tables::kPropPool, tables::kPropStart};

// An unknown name answers kProps.size(), an index no real property has, so the assertions below
// can catch it at compile time.
constexpr std::size_t propIndex(std::string_view name) {
    const std::ptrdiff_t i = kProps.find(name);
    return i < 0 ? kProps.size() : static_cast<std::size_t>(i);
}

constexpr std::size_t kEmoji = propIndex("Emoji");
constexpr std::size_t kPresentation = propIndex("Emoji_Presentation");
constexpr std::size_t kComponent = propIndex("Emoji_Component");
static_assert(kEmoji < kProps.size() && kPresentation < kProps.size() && kComponent < kProps.size());

// The labels reportProps answers, sorted by bytes, so that a set of them
// held as bits lists in sorted order.
constexpr char kReportPool[] =
    "Components"
    "Composed"
    "Emoji_Modifier"
    "Emoji_Modifier_Base"
    "Regional_Indicator"
    "Standalone";
// Each label ends where the next begins, so the last offset is the pool's length: label 1,
// "Composed", is the 8 characters from 10 to 18.
constexpr std::uint16_t kReportStart[] = {0, 10, 18, 32, 51, 69, 79};
constexpr LabelSet kReport{kReportPool, kReportStart};

constexpr bool sortedByBytes(const LabelSet& set) {
    for (std::size_t i = 1; i < set.size(); ++i) {
        if (!(set[i - 1] < set[i])) {
            return false;
        }
    }
    return true;
}
static_assert(sortedByBytes(kReport) && kReport.size() == 6 && kReport[5] == "Standalone");

// Positions in kReport written as numbers: a label inserted into the pool shifts them and the
// offsets, so they must change together.
constexpr std::size_t kComponents = 0;
constexpr std::size_t kComposed = 1;
constexpr std::size_t kStandalone = 5;
// The report properties, by their position among the report labels and
// among the property lists.
constexpr std::size_t kReportProps[] = {2, 3, 4};
constexpr std::size_t kReportPropList[] = {propIndex(kReport[2]), propIndex(kReport[3]), propIndex(kReport[4])};
static_assert(kReportPropList[0] < kProps.size() && kReportPropList[1] < kProps.size() &&
              kReportPropList[2] < kProps.size());

bool inList(std::size_t list, CodePoint c) {
    // List i fills kLists from kListStart[i] up to but not including kListStart[i + 1]; the search
    // needs that slice sorted and free of overlaps.
    const std::span<const RangeEntry> entries(tables::kLists + tables::kListStart[list],
                                              tables::kListStart[list + 1] - tables::kListStart[list]);
    return searchRanges(entries, c) >= 0;
}

constexpr bool keycapBase(CodePoint c) { return c == 0x23 || c == 0x2A || (c >= 0x30 && c <= 0x39); }

// The class label as a report-label index, or -1 for none.
int classIndex(CodePoint c) {
    const bool emoji = inList(kEmoji, c);
    const bool component = inList(kComponent, c);
    if (emoji && component) {
        return keycapBase(c) ? -1 : static_cast<int>(kComposed);
    }
    if (emoji) {
        return inList(kPresentation, c) ? static_cast<int>(kStandalone) : -1;
    }
    if (component) {
        return static_cast<int>(kComponents);
    }
    return -1;
}

}  // namespace

std::uint32_t reportSet(CodePoint c) {
    std::uint32_t set = 0;
    if (const int cls = classIndex(c); cls >= 0) {
        // Class 1, "Composed", sets bit 1; if Emoji_Modifier_Base, label 3, applies too, the set
        // becomes 2 | 8 = 10.
        set |= 1u << cls;
    }
    for (std::size_t i = 0; i < std::size(kReportProps); ++i) {
        if (inList(kReportPropList[i], c)) {
            set |= 1u << kReportProps[i];
        }
    }
    return set;
}

const LabelSet& reportLabels() { return kReport; }

bool has(CodePoint c, std::string_view prop) {
    const std::ptrdiff_t i = kProps.find(prop);
    return i >= 0 && inList(static_cast<std::size_t>(i), c);
}

std::string_view emojiClass(CodePoint c) {
    const int cls = classIndex(c);
    return cls < 0 ? std::string_view() : kReport[static_cast<std::size_t>(cls)];
}

LabelList reportProps(CodePoint c) { return labelList(reportSet(c), kReport); }

}  // namespace tallix::ucd::emoji
