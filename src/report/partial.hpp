// Partial documents: the mergeable state of a run instead of its report, so
// that runs over parts of a large collection (other machines, other
// processes) add up to the report one run over all of it would print.
//
//   {"tallix":"partial","format":1,"unicode":"18.0.0","inputs":[
//     {"name":"a.txt","encoding":"UTF-8","code_points":3,"counts":[[65,2],[10,1]]}, ...]}
//
// Each input keeps its own counts (code point, count; ascending), so a merge
// can report per input as well as in total. A run with the measures adds
// them to each input, each form with where it first stops being so:
//
//     ,"measures":{"bytes":9,"code_points":8,"graphemes":7,"words":2,"lines":1,
//       "widest_line":7,"width":7,"nfc":["yes"],"nfd":["no",1,3],...}
// A name that is not valid UTF-8
// is kept exactly as "name_hex", its bytes in hex, beside a readable "name".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/code_point.hpp"
#include "base/error.hpp"
#include "measure/measures.hpp"
#include "report/inputs.hpp"
#include "scan/counts.hpp"
#include "text/json_value.hpp"
#include "text/json_writer.hpp"
#include "text/writer.hpp"

namespace tallix::report {

inline constexpr std::int64_t kPartialFormat = 1;

// Writes one partial document, an input at a time.
class PartialWriter {
public:
    explicit PartialWriter(text::Writer& out) : out_(out), json_(out) {}

    // `extra` is called inside the input's object to add members of its
    // own; it may be empty.
    void input(const report::InputSource& in, const scan::CodePointCounts& counts,
               const std::function<void(text::JsonWriter&)>& extra = {});
    // Closes the document; answers the first failed write.
    Status finish();

private:
    void start();

    text::Writer& out_;
    text::JsonWriter json_;
    bool started_ = false;
};

// One input read back from a partial document.
struct PartialInput {
    std::string name;
    scan::Encoding encoding = scan::Encoding::Utf8;
    std::uint64_t codePointCount = 0;
    std::vector<std::pair<CodePoint, std::uint64_t>> counts;
    const text::JsonValue* object = nullptr;  // the whole input object, for members of others
};

// Reads the partial document `text`, named `source` in messages, and calls
// `each` with its inputs in order. A document of another format or Unicode
// version, or a malformed one, is refused with an error naming `source`.
Status readPartial(std::string_view source, std::string_view text,
                   const std::function<Status(PartialInput& input)>& each);

// Writes the "measures" member of an input (for PartialWriter::input's `extra`).
void writePartialMeasures(text::JsonWriter& json, const measure::MeasureResult& m);

// The measures of an input read back, none when it has none; the positions
// name the input. A malformed member is refused with an error naming `source`.
Result<std::optional<measure::MeasureResult>> readPartialMeasures(std::string_view source, std::size_t position,
                                                                  const PartialInput& in);

}  // namespace tallix::report
