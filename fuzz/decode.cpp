// The input decoders against the simple reference decoder of the tests: for
// any bytes, any requested encoding and any byte-order mark, readInput must pass
// on the same code points and stop at the same first error, at the same
// offset, however the reads are split, whatever the buffer size, with reads
// interrupted by signals, and when the input ends in a failed read. The
// validator of whole UTF-8 streams, fed in the same chunks, must say
// well-formed exactly when the reference decodes all.
//
// Input layout: one byte of settings, one byte giving the number of read
// sizes (and whether a legacy encoding is asked for instead) and those
// sizes, then the input itself. A legacy encoding is held to iconv(3)
// decoding the whole input in one call.
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/encoding_name.hpp"
#include "scan/feed.hpp"
#include "scan/reader.hpp"
#include "scan/reference.hpp"
#include "scan/utf8_valid.hpp"

namespace {

using namespace tallix;

// What the caller asks for: nothing, or a canonical name under one of its
// spellings (Reader canonicalises again).
struct Request {
    std::string_view given;
    std::string_view canonical;
};
constexpr Request kRequests[] = {
    {"", ""},
    {"UTF-8", "UTF-8"},
    {"utf16le", "UTF-16LE"},
    {"UTF_16_BE", "UTF-16BE"},
    {" utf-32le ", "UTF-32LE"},
    {"UTF-32BE", "UTF-32BE"},
    {"utf8", "UTF-8"},
    {"Utf-16-LE", "UTF-16LE"},
};

// Legacy encodings through iconv: the names given, and the labels reported.
constexpr Request kLegacy[] = {
    {"latin1", "LATIN1"},
    {"cp1252", "CP1252"},
    {"shift_jis", "SHIFT_JIS"},
};

constexpr std::size_t kCapacities[] = {4, 5, 7, 16, 64, 4095, 4096, scan::Source::kDefaultCapacity};

[[noreturn]] void mismatch(const char* what, std::string_view expected, std::string_view actual) {
    std::fprintf(stderr, "decode mismatch in %s\n  expected: %.*s\n  actual:   %.*s\n", what,
                 static_cast<int>(expected.size()), expected.data(), static_cast<int>(actual.size()), actual.data());
    std::abort();
}

std::string describe(const std::vector<CodePoint>& cps) {
    std::string s = std::to_string(cps.size()) + " code points";
    for (std::size_t i = 0; i < cps.size() && i < 16; ++i) s += " " + std::to_string(cps[i]);
    return s;
}

// Whether `rest` is the start of a well-formed UTF-8 sequence that it does not
// complete: what a decoder sees when the input stops in the middle of one.
bool cutOffUtf8(std::string_view rest) {
    if (rest.empty()) return false;
    const auto b0 = static_cast<unsigned char>(rest[0]);
    std::size_t len = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        len = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        len = 3, lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        len = 4, lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    else
        return false;
    if (rest.size() >= len) return false;
    for (std::size_t k = 1; k < rest.size(); ++k) {
        const auto b = static_cast<unsigned char>(rest[k]);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
    }
    return true;
}

// The offset in an "... at byte N" message.
std::int64_t offsetOf(const std::string& message) {
    const auto pos = message.rfind(' ');
    return std::strtoll(message.c_str() + pos + 1, nullptr, 10);
}

// What the reference says when the input ends in a failed read instead of a
// clean end: the decoder then reports the read wherever it needed more bytes.
std::string withFailedRead(const scan::reference::Decoded& d, std::string_view name, std::string_view bytes,
                           const std::string& readFailure) {
    const auto readAt = [&](std::int64_t at) {
        return std::string(name) + ": read at byte " + std::to_string(at) + ": " + readFailure;
    };
    if (d.error.empty()) return readAt(static_cast<std::int64_t>(bytes.size()));
    const std::int64_t at = offsetOf(d.error);
    const std::string_view what = std::string_view(d.error).substr(name.size() + 2);
    if (what.starts_with("truncated UTF-16 surrogate")) return readAt(at + 2);
    if (what.starts_with("truncated")) return readAt(at);
    if (what.starts_with("invalid UTF-8") && cutOffUtf8(bytes.substr(static_cast<std::size_t>(at)))) return readAt(at);
    return d.error;
}

// Whether the input begins with a byte-order mark, which wins over a
// requested encoding.
bool hasMark(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE") ||
           bytes.starts_with(std::string_view("\x00\x00\xFE\xFF", 4));
}

// The input in a legacy encoding as iconv decodes it in one call.
scan::reference::Decoded legacyReference(std::string_view name, std::string_view bytes, const Request& request) {
    scan::reference::Decoded d;
    d.label = request.canonical;
    const iconv_t cd = ::iconv_open(std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE",
                                    std::string(request.given).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
    std::string in(bytes);
    std::vector<CodePoint> out(bytes.size() + 1);
    char* from = in.data();
    std::size_t left = in.size();
    char* to = reinterpret_cast<char*>(out.data());
    std::size_t room = out.size() * sizeof(CodePoint);
    const std::size_t r = ::iconv(cd, &from, &left, &to, &room);
    const int err = errno;
    ::iconv_close(cd);
    out.resize(out.size() - room / sizeof(CodePoint));
    d.codePoints = std::move(out);
    if (r == static_cast<std::size_t>(-1)) {
        const auto at = static_cast<std::int64_t>(bytes.size() - left);
        scan::reference::fail(d, name, (err == EINVAL ? "truncated " : "invalid ") + std::string(request.canonical),
                              at);
    }
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t settings = data[0];
    const std::size_t legacy = (data[1] >> 2) & 3;
    const Request& request = legacy != 0 ? kLegacy[legacy - 1] : kRequests[settings & 7];
    const bool failAtEnd = (settings & 0x08) != 0 && legacy == 0;
    const bool interrupt = (settings & 0x10) != 0;
    const std::size_t capacity = kCapacities[settings >> 5];

    // Read sizes, cycled: 1 to 64 bytes, or as much as fits.
    std::size_t pos = 1;
    const std::size_t sizeCount = (data[pos++] & 3) + 1;
    scan::testing::Feed feed{"fuzz", {}, capacity, interrupt};
    for (std::size_t k = 0; k < sizeCount && pos < size; ++k, ++pos) {
        feed.chunks.push_back(data[pos] >= 0xC0 ? ~std::size_t{0} : (data[pos] & 0x3F) + 1u);
    }
    if (feed.chunks.empty()) feed.chunks.push_back(~std::size_t{0});
    const std::string bytes(reinterpret_cast<const char*>(data + pos), size - pos);

    const std::string name = "in";
    scan::reference::Decoded want = legacy == 0      ? scan::reference::read(name, bytes, request.canonical)
                                    : hasMark(bytes) ? scan::reference::read(name, bytes, "")
                                                     : legacyReference(name, bytes, request);
    const bool wellFormed = want.error.empty();
    const std::string readFailure = std::string("read ") + name + ": " + std::strerror(EIO);
    if (failAtEnd) want.error = withFailedRead(want, name, bytes, readFailure);

    scan::Source source(scan::testing::reads(bytes, feed, failAtEnd ? EIO : 0), name, capacity);
    std::vector<CodePoint> got;
    const scan::ReadResult result =
        scan::readInput(source, name, *app::parseEncoding(request.given), [&](CodePoint c) { got.push_back(c); });

    const std::string_view label = scan::label(result.encoding);
    if (label != want.label) mismatch("label", want.label, label);
    // A mark overrides a request for another encoding, and only then.
    const bool overrides = !request.canonical.empty() && want.label != request.canonical;
    const std::string_view overridden = result.overridden ? scan::label(*result.overridden) : "";
    if (overridden != (overrides ? request.canonical : "")) {
        mismatch("overridden name", overrides ? request.canonical : "", overridden);
    }
    if (got != want.codePoints) mismatch("code points", describe(want.codePoints), describe(got));
    const std::string error = result.status ? "" : result.status.error().text();
    if (error != want.error) mismatch("error", want.error, error);

    // The one-code-point UTF-8 decoder must agree with the fast one.
    if (want.label == "UTF-8") {
        const std::size_t markLength = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        scan::Source plain(scan::testing::reads(bytes.substr(markLength), feed, failAtEnd ? EIO : 0), name, capacity);
        std::vector<CodePoint> scalar;
        const Status s = scan::readUtf8Scalar(plain, name, static_cast<std::int64_t>(markLength),
                                              [&](CodePoint c) { scalar.push_back(c); });
        if (scalar != want.codePoints) mismatch("scalar code points", describe(want.codePoints), describe(scalar));
        const std::string scalarError = s ? "" : s.error().text();
        if (scalarError != want.error) mismatch("scalar error", want.error, scalarError);

        scan::Utf8Validator validator;
        const std::string_view text = std::string_view(bytes).substr(markLength);
        for (std::size_t at = 0, k = 0; at < text.size(); ++k) {
            const std::size_t n = std::min(feed.chunks[k % feed.chunks.size()], text.size() - at);
            validator.feed(reinterpret_cast<const unsigned char*>(text.data() + at), n);
            at += n;
        }
        if (validator.finish() != wellFormed) {
            mismatch("validator", wellFormed ? "well-formed" : "ill-formed", wellFormed ? "ill-formed" : "well-formed");
        }
    }
    return 0;
}
