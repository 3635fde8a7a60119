#include "pipeline/prescan.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "scan/reader.hpp"
#include "scan/utf8_valid.hpp"

namespace tallix::pipeline {
namespace {

// Reads of 64 KiB: the buffer stays in cache (with 256 KiB the copy costs
// three times as much).
constexpr std::size_t kReadSize = std::size_t{64} << 10;

}  // namespace

// Read with pread and a buffer of its own: the bytes are not counted as read
// (scan::countRead), so a progress display still counts the file once.
std::optional<Prescan> prescanFile(int fd, std::optional<scan::Encoding> requested, std::uint64_t nulWindow) {
    const std::size_t size = std::max<std::size_t>(kReadSize, nulWindow);
    const std::unique_ptr<unsigned char[]> buf(new unsigned char[size]);
    off_t at = 0;
    // Fills the buffer from `at`; its length, or nullopt when a read failed.
    const auto fill = [&]() -> std::optional<std::size_t> {
        std::size_t n = 0;
        while (n < size) {
            const ssize_t got = ::pread(fd, buf.get() + n, size - n, at);
            if (got == 0) break;
            if (got < 0) {
                if (errno == EINTR) continue;
                return std::nullopt;
            }
            n += static_cast<std::size_t>(got);
            at += got;
        }
        return n;
    };
    std::optional<std::size_t> n = fill();
    if (!n) return Prescan{};
    const scan::ByteOrderMark bom =
        scan::byteOrderMarkOf(std::string_view(reinterpret_cast<const char*>(buf.get()), std::min<std::size_t>(*n, 4)));
    if (scan::settledEncoding(bom, requested) != scan::Encoding::Utf8) return std::nullopt;
    Prescan found;
    const std::size_t early = std::min<std::size_t>(*n, nulWindow);
    found.nulEarly = early > 0 && std::memchr(buf.get(), 0, early) != nullptr;
    scan::Utf8Validator validator;
    auto from = static_cast<std::size_t>(bom.length);
    while (*n > from) {
        if (!validator.feed(buf.get() + from, *n - from)) return found;
        if (*n < size || !(n = fill())) break;
        from = 0;
    }
    found.wellFormed = n.has_value() && validator.finish();
    return found;
}

}  // namespace tallix::pipeline
