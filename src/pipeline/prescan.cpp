#include "pipeline/prescan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "parallel/pieces.hpp"
#include "scan/utf8_valid.hpp"

namespace tallix::pipeline {
namespace {

// Reads of 64 KiB: the buffer stays in cache (with 256 KiB the copy costs
// three times as much).
constexpr std::size_t kReadSize = std::size_t{64} << 10;

// Files from this size up are read through on the run's threads, in as many
// stretches.
constexpr std::uint64_t kSplitFrom = std::uint64_t{8} << 20;

// Whether the bytes [from, to) of the file, from a character's start to the
// file's end (its size when the read-through began) or the start of
// another, are well-formed UTF-8. A read that fails or comes short (the
// file shrank) answers no: the reading proper finds what happened. `nul`
// is set when a NUL stands before byte `nulUntil`.
bool validStretch(int fd, std::uint64_t from, std::uint64_t to, std::uint64_t nulUntil, bool& nul) {
    const std::unique_ptr<unsigned char[]> buf(new unsigned char[kReadSize]);
    scan::Utf8Validator validator;
    while (from < to) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, to - from));
        if (!parallel::readAt(fd, buf.get(), n, from)) return false;
        if (from < nulUntil) {
            const auto early = static_cast<std::size_t>(std::min<std::uint64_t>(n, nulUntil - from));
            nul = nul || std::memchr(buf.get(), 0, early) != nullptr;
        }
        if (!validator.feed(buf.get(), n)) return false;
        from += n;
    }
    return validator.finish();
}

// The first byte from `at` on that is not a continuation byte, looking at
// three at most (more would be ill-formed, which the stretch there finds).
std::uint64_t characterStart(int fd, std::uint64_t at) {
    unsigned char b[3];
    if (!parallel::readAt(fd, b, sizeof b, at)) return at;
    std::uint64_t k = 0;
    while (k < sizeof b && (b[k] & 0xC0) == 0x80) ++k;
    return at + k;
}

}  // namespace

// Read with pread and buffers of its own: the bytes are not counted as read
// (scan::countRead), so a progress display still counts the file once.
std::optional<Prescan> prescanFile(int fd, std::optional<scan::Encoding> requested, std::uint64_t nulWindow,
                                   unsigned jobs) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Prescan{};
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::optional<parallel::Layout> layout = parallel::layoutOf(fd, requested, size);
    if (!layout) return Prescan{};
    if (layout->encoding != scan::Encoding::Utf8) return std::nullopt;
    Prescan found;
    // In stretches that begin at characters, one per thread for a large
    // file; the first looks for a NUL early on (the mark, if any, holds
    // none).
    const unsigned stretches = size >= kSplitFrom ? std::max(jobs, 1u) : 1u;
    std::vector<std::uint64_t> cuts{layout->start};
    for (unsigned k = 1; k < stretches; ++k) {
        cuts.push_back(characterStart(fd, layout->start + (size - layout->start) / stretches * k));
    }
    cuts.push_back(size);
    std::vector<char> valid(stretches, 0);
    parallel::runInOrder(
        stretches, stretches, stretches,
        [&](std::size_t k) {
            bool nul = false;
            valid[k] = validStretch(fd, cuts[k], cuts[k + 1], k == 0 ? nulWindow : 0, nul);
            if (k == 0) found.nulEarly = nul;
        },
        [&](std::size_t k) { return valid[k] != 0; });
    found.wellFormed = std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; });
    return found;
}

}  // namespace tallix::pipeline
