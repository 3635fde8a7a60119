// The report in one output format. The run chooses a printer once, from the
// format asked for, and hands it the documents; a new format is one more
// printer beside these.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "report/results.hpp"
#include "text/writer.hpp"

namespace tallix::report {

// Answers the width of the terminal for histogram bars; asked once per
// section.
using ColumnsFunc = std::function<int()>;

class Printer {
public:
    virtual ~Printer() = default;

    // The whole report of a run: the details, or the aggregate. Each writes
    // out what it printed and answers the first failed write.
    virtual Status detail(const DetailResult& doc) = 0;
    virtual Status aggregate(const AggregateResult& doc) = 0;

    // The report of each input as it is read (`name` as given), and after
    // the last one the total; `total` writes out what was printed.
    virtual Status input(const std::string& name, const AggregateResult& doc) = 0;
    virtual Status total(const AggregateResult& doc) = 0;
};

// Aligned text (report/text.cpp); `columns` sizes the histogram bars.
std::unique_ptr<Printer> makeTextPrinter(text::Writer& out, ColumnsFunc columns);
// One JSON document (report/json.cpp).
std::unique_ptr<Printer> makeJsonPrinter(text::Writer& out);

// What the output is written as, decided once from the options (the flag
// that selects each is named in the option table). Partial documents are
// JSON whatever it says; SARIF is the check's alone, so its report is text.
enum class Format : std::uint8_t { Text, Json, Sarif };

// The report's printer for the format asked for.
inline std::unique_ptr<Printer> makePrinter(Format format, text::Writer& out, ColumnsFunc columns) {
    switch (format) {
    case Format::Json: return makeJsonPrinter(out);
    case Format::Text:
    case Format::Sarif: break;
    }
    return makeTextPrinter(out, std::move(columns));
}

}  // namespace tallix::report
