#include "scan/reader.hpp"

#include <array>

namespace tallix::scan {

BOM detectBOM(Source& src) {
    // A failed read leaves fewer bytes; they are tested like a short input,
    // and the decoder meets the failure itself.
    src.fill(4);
    const std::string_view head(reinterpret_cast<const char*>(src.data()), std::min<std::size_t>(src.available(), 4));
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kMarks{{
        {std::string_view("\x00\x00\xFE\xFF", 4), kUTF32BE},
        {std::string_view("\xFF\xFE\x00\x00", 4), kUTF32LE},
        {"\xEF\xBB\xBF", kUTF8},
        {"\xFE\xFF", kUTF16BE},
        {"\xFF\xFE", kUTF16LE},
    }};
    for (const auto& [mark, label] : kMarks) {
        if (head.starts_with(mark)) return {label, static_cast<int>(mark.size())};
    }
    return {kUTF8, 0};
}

}  // namespace tallix::scan
