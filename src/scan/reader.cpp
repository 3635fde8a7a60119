#include "scan/reader.hpp"

#include <array>

namespace tallix::scan {

ByteOrderMark byteOrderMarkOf(std::string_view head) {
    static constexpr std::array<std::pair<std::string_view, Encoding>, 5> kMarks{{
        {std::string_view("\x00\x00\xFE\xFF", 4), Encoding::Utf32Be},
        {std::string_view("\xFF\xFE\x00\x00", 4), Encoding::Utf32Le},
        {"\xEF\xBB\xBF", Encoding::Utf8},
        {"\xFE\xFF", Encoding::Utf16Be},
        {"\xFF\xFE", Encoding::Utf16Le},
    }};
    for (const auto& [mark, encoding] : kMarks) {
        if (head.starts_with(mark)) return {encoding, static_cast<int>(mark.size())};
    }
    return {Encoding::Utf8, 0};
}

ByteOrderMark detectByteOrderMark(Source& src) {
    // A failed read leaves fewer bytes; they are tested like a short input,
    // and the decoder meets the failure itself.
    src.fill(4);
    return byteOrderMarkOf(
        std::string_view(reinterpret_cast<const char*>(src.data()), std::min<std::size_t>(src.available(), 4)));
}

}  // namespace tallix::scan
