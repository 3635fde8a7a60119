// The JSON form of both documents: one compact line, record members in a
// fixed order, map members sorted by the bytes of their keys, members
// without content left out.
#pragma once

#include <string>

#include "base/error.hpp"
#include "report/record.hpp"
#include "report/results.hpp"
#include "text/json_writer.hpp"
#include "text/writer.hpp"

namespace tallix::report {

void writeJsonRecord(text::JsonWriter& json, const CharRecord& r);

// Each writes the whole document and a line feed, and answers the first
// failed write.
Status writeJson(text::Writer& out, const AggregateResult& doc);
Status writeJson(text::Writer& out, const DetailResult& doc);

// The aggregate document as one object without a line feed, led by a "name"
// member when `name` is given: an element of a larger document.
void writeJsonObject(text::JsonWriter& json, const AggregateResult& doc, const std::string* name = nullptr);

}  // namespace tallix::report
