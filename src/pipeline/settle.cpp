#include "pipeline/settle.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "parallel/decode_input.hpp"
#include "text/utf8.hpp"

namespace tallix::pipeline {

void Whereabouts::noteUtf8(const unsigned char* p, std::size_t size, std::uint64_t index, std::uint64_t n) {
    const unsigned char* end = p + size;
    if (std::memchr(p, '\r', size) != nullptr || std::memchr(p, 0, size) != nullptr) {
        // Each by its index: a continuation byte is part of the code point
        // before it.
        for (const unsigned char* q = p; q != end; ++q) {
            if (*q < 0x0E) note(*q, index);
            index += (*q & 0xC0) != 0x80 ? 1u : 0u;
        }
        return;
    }
    const void* first = std::memchr(p, '\n', size);
    if (first == nullptr) return;
    const auto* last = static_cast<const unsigned char*>(first);
    std::uint64_t count = 1;
    for (const void* q; (q = std::memchr(last + 1, '\n', static_cast<std::size_t>(end - last - 1))) != nullptr;) {
        last = static_cast<const unsigned char*>(q);
        ++count;
    }
    // A line feed right after a carriage return ends no line of its own.
    if (first == p && crAt_ + 1 == index) --count;
    lines_ += count;
    // The code points after the last line feed are the line so far.
    lineStart_ = index + n - text::utf8Starts(last + 1, static_cast<std::size_t>(end - last - 1));
}

Status settle(scan::ReadResult result, std::string_view name, bool requested, const Stop& stop, Diagnostics& told) {
    if (!result.status) {
        Error e = std::move(result.status.error());
        // A decoding error names the offending bytes: say where they are.
        if (!e.details().empty()) {
            Error placed(e.text());
            placed.with("line", static_cast<std::int64_t>(stop.line));
            placed.with("column", static_cast<std::int64_t>(stop.column));
            for (const Error::Detail& d : e.details()) placed.with(d.key, d.value);
            e = std::move(placed);
        }
        return std::unexpected(std::move(e));
    }
    if (result.overridden) {
        told.push_back({Diagnostic::Kind::BomOverrides, std::string(name), result.encoding, *result.overridden, 0});
    }
    // Only a guess of the reader's: an encoding asked for is taken as meant.
    if (result.encoding == scan::Encoding::Utf8 && !result.hadMark && !requested) {
        if (const std::optional<scan::Encoding> wider = scan::looksWider(stop.nuls, stop.codePoints)) {
            told.push_back({Diagnostic::Kind::LooksWider, std::string(name), *wider, scan::Encoding::Utf8,
                            scan::nulCount(stop.nuls)});
        }
    }
    return {};
}

Result<int> openInput(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        return fail("open failed: path " + name + ": open " + name + ": " + std::strerror(err));
    }
    return fd;
}

unsigned jobsFor(unsigned requested) { return requested != 0 ? requested : parallel::availableCpus(); }

}  // namespace tallix::pipeline
