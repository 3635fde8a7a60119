// The aligned text reports: the aggregate summary with its histogram
// sections, and the per-character detail blocks that precede it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/printer.hpp"
#include "report/record.hpp"
#include "report/results.hpp"
#include "text/writer.hpp"

namespace tallix::report {

struct HistRow {
    std::string_view shortName;
    std::string_view longName;
    std::int64_t count;
};

// "%s%*s: %s\n"
void writeLabeled(text::Writer& out, std::string_view prefix, std::size_t width, std::string_view label,
                  std::string_view value);
std::size_t labelWidth(std::initializer_list<std::string_view> labels);
std::size_t labelWidth(const std::vector<std::string_view>& labels);
// Answers whether it wrote anything.
bool writeEncodingLines(text::Writer& out, std::string_view prefix, std::size_t width, std::string_view encoding,
                        const std::optional<TextMap>& encodings);
void writeNamedHistogram(text::Writer& out, std::string_view title, const std::vector<HistRow>& rows,
                         const ColumnsFunc& columns);
// The bar of one row: the count's share of the bar width, rounded half up,
// at least one cell.
std::string horizontalBar(std::int64_t count, std::int64_t greatest, std::int64_t width);

Status writeAggregateTabular(text::Writer& out, const AggregateResult& doc, const ColumnsFunc& columns);
Status writeDetailTabular(text::Writer& out, const DetailResult& doc, const ColumnsFunc& columns);
void writeCharBlock(text::Writer& out, std::size_t width, const CharRecord& r);

}  // namespace tallix::report
