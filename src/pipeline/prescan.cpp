#include "pipeline/prescan.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "parallel/pieces.hpp"
#include "scan/reader.hpp"
#include "scan/utf8_valid.hpp"

namespace tallix::pipeline {
namespace {

// Reads of 64 KiB: the buffer stays in cache (with 256 KiB the copy costs
// three times as much).
constexpr std::size_t kReadSize = std::size_t{64} << 10;

// Files from this size up are read through on the run's threads, in as many
// stretches.
constexpr std::uint64_t kSplitFrom = std::uint64_t{8} << 20;

constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// Reads from `at` into buf[0..size) as far as the file goes; the length, or
// -1 when a read failed.
ssize_t readAt(int fd, unsigned char* buf, std::size_t size, std::uint64_t at) {
    std::size_t n = 0;
    while (n < size) {
        const ssize_t got = ::pread(fd, buf + n, size - n, static_cast<off_t>(at + n));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        n += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(n);
}

// Whether the bytes [from, to) of the file, from a character's start to the
// file's end or the start of another, are well-formed UTF-8.
bool validStretch(int fd, std::uint64_t from, std::uint64_t to) {
    const std::unique_ptr<unsigned char[]> buf(new unsigned char[kReadSize]);
    scan::Utf8Validator validator;
    while (from < to) {
        const ssize_t n =
            readAt(fd, buf.get(), static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, to - from)), from);
        if (n < 0) return false;
        if (n == 0) break;
        if (!validator.feed(buf.get(), static_cast<std::size_t>(n))) return false;
        from += static_cast<std::uint64_t>(n);
    }
    return validator.finish();
}

// The first byte from `at` on that is not a continuation byte, looking at
// three at most (more would be ill-formed, which the stretch there finds).
std::uint64_t characterStart(int fd, std::uint64_t at) {
    unsigned char b[3];
    const ssize_t n = readAt(fd, b, sizeof b, at);
    std::uint64_t k = 0;
    while (static_cast<ssize_t>(k) < n && (b[k] & 0xC0) == 0x80) ++k;
    return at + k;
}

}  // namespace

// Read with pread and buffers of its own: the bytes are not counted as read
// (scan::countRead), so a progress display still counts the file once.
std::optional<Prescan> prescanFile(int fd, std::optional<scan::Encoding> requested, std::uint64_t nulWindow,
                                   unsigned jobs) {
    const std::size_t headSize = std::max<std::size_t>(4, nulWindow);
    const std::unique_ptr<unsigned char[]> head(new unsigned char[headSize]);
    const ssize_t got = readAt(fd, head.get(), headSize, 0);
    if (got < 0) return Prescan{};
    const auto n = static_cast<std::size_t>(got);
    const scan::ByteOrderMark bom =
        scan::byteOrderMarkOf(std::string_view(reinterpret_cast<const char*>(head.get()), std::min<std::size_t>(n, 4)));
    if (scan::settledEncoding(bom, requested) != scan::Encoding::Utf8) return std::nullopt;
    Prescan found;
    const std::size_t early = std::min<std::size_t>(n, nulWindow);
    found.nulEarly = early > 0 && std::memchr(head.get(), 0, early) != nullptr;
    const auto start = static_cast<std::uint64_t>(bom.length);
    struct stat st {};
    if (jobs <= 1 || ::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < kSplitFrom) {
        found.wellFormed = validStretch(fd, start, kToTheEnd);
        return found;
    }
    // In stretches that begin at characters; the last one reads on to the
    // file's end.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::vector<std::uint64_t> cuts{start};
    for (unsigned k = 1; k < jobs; ++k) cuts.push_back(characterStart(fd, start + (size - start) / jobs * k));
    cuts.push_back(kToTheEnd);
    std::vector<char> valid(jobs, 0);
    parallel::runInOrder(
        jobs, jobs, jobs, [&](std::size_t k) { valid[k] = validStretch(fd, cuts[k], cuts[k + 1]) ? 1 : 0; },
        [&](std::size_t k) { return valid[k] != 0; });
    found.wellFormed = std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; });
    return found;
}

}  // namespace tallix::pipeline
