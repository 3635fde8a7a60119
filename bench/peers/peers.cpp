// tallix's normalizer and grapheme breaker against ICU and utf8proc on the
// same text in the same run. Built only for the benchmark (TALLIX_BENCH_PEERS),
// never linked into tallix; a peer whose library was not found is left out
// with a note.
//
//   bench_peers RUNS LABEL FILE
//
// Every case takes the whole file as UTF-8 in memory and hands back UTF-8
// (normalization) or a count of clusters (breaking); normalization goes in
// pieces of about kPiece bytes that end at a line feed (no form joins
// across one), the same pieces for every library. Prints one Markdown row
// per case: the median MB/s of RUNS runs of each library.
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/encoder.hpp"
#include "filter/filter.hpp"
#include "measure/grapheme.hpp"
#include "measure/kind.hpp"
#include "scan/decode.hpp"
#include "scan/encoding.hpp"
#include "scan/source.hpp"
#include "text/utf8.hpp"

#ifdef TALLIX_HAVE_ICU
#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utext.h>
#endif
#ifdef TALLIX_HAVE_UTF8PROC
#include <utf8proc.h>
#endif

namespace {

using tallix::CodePoint;

constexpr std::size_t kPiece = 64 << 10;

// The pieces of `text`: about kPiece bytes each, ending after a line feed
// (or at the end).
std::vector<std::string_view> piecesOf(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t lineFeed = text.size() <= kPiece ? std::string_view::npos : text.find('\n', kPiece);
        const std::size_t end = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        out.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return out;
}

// The strict decoder's sink on the road of --normalize: its stretches
// (bytes beside code points), ASCII runs and single code points handed to
// the filter.
class FilterFeed {
public:
    explicit FilterFeed(tallix::filter::Filter& filter) : filter_(filter) {}
    void operator()(CodePoint c) {
        buf_[n_++] = c;
        if (n_ == buf_.size()) flush();
    }
    void batch(const CodePoint* p, std::size_t n) {
        flush();
        filter_.codePoints(p, n);
    }
    void ascii(const unsigned char* p, std::size_t n) {
        flush();
        filter_.ascii(p, n);
    }
    void utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) {
        flush();
        filter_.utf8(bytes, size, p, n);
    }
    bool bytesSuffice() const { return filter_.bytesAlone(); }
    void flush() {
        if (n_ > 0) filter_.codePoints(buf_.data(), n_);
        n_ = 0;
    }

private:
    tallix::filter::Filter& filter_;
    std::array<CodePoint, 4096> buf_;
    std::size_t n_ = 0;
};

// tallix's NFC of UTF-8 text as --normalize=nfc makes it: each piece read
// through a byte source by the strict decoder into the filter, which writes
// UTF-8.
void tallixNfc(const std::vector<std::string_view>& pieces, std::string& out) {
    tallix::filter::StringSink sink;
    sink.text.swap(out);
    sink.text.clear();
    tallix::filter::Filter filter(
        tallix::filter::FilterConfig{tallix::measure::Form::NFC, 0, {}, tallix::scan::Encoding::Utf8}, sink);
    for (const std::string_view piece : pieces) {
        std::string_view left = piece;
        tallix::scan::Source source(
            [&left](void* buf, std::size_t n) {
                const std::size_t m = std::min(n, left.size());
                std::memcpy(buf, left.data(), m);
                left.remove_prefix(m);
                return static_cast<ssize_t>(m);
            },
            "peers");
        filter.begin(tallix::scan::Encoding::Utf8, false);
        FilterFeed feed(filter);
        (void)tallix::scan::readUtf8(source, "peers", 0, feed);
        feed.flush();
        filter.end();
    }
    out.swap(sink.text);
}

std::uint64_t tallixGraphemes(std::string_view text) {
    tallix::measure::GraphemeBreaker breaker;
    std::uint64_t clusters = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        CodePoint c = p[i];
        if (c < 0x80) {
            ++i;
        } else {
            const tallix::text::Utf8Step step = tallix::text::decodeUtf8(p + i, n - i);
            c = step.codePoint;
            i += static_cast<std::size_t>(step.length > 0 ? step.length : 1);
        }
        clusters += breaker.next(tallix::measure::kindOf(c));
    }
    return clusters;
}

#ifdef TALLIX_HAVE_ICU
bool icuNfc(const std::vector<std::string_view>& pieces, std::string& out) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    out.clear();
    icu::StringByteSink<std::string> sink(&out);
    for (const std::string_view piece : pieces) {
        nfc->normalizeUTF8(0, icu::StringPiece(piece.data(), static_cast<std::int32_t>(piece.size())), sink, nullptr,
                           status);
        if (U_FAILURE(status)) return false;
    }
    return true;
}

std::uint64_t icuGraphemes(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return 0;
    it->setText(ut, status);
    std::uint64_t clusters = 0;
    for (std::int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) ++clusters;
    utext_close(ut);
    return clusters;
}
#endif

#ifdef TALLIX_HAVE_UTF8PROC
bool utf8procNfc(const std::vector<std::string_view>& pieces, std::string& out) {
    out.clear();
    for (const std::string_view piece : pieces) {
        utf8proc_uint8_t* result = nullptr;
        const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(piece.data()),
                                                static_cast<utf8proc_ssize_t>(piece.size()), &result,
                                                static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
        if (n < 0) return false;
        out.append(reinterpret_cast<const char*>(result), static_cast<std::size_t>(n));
        std::free(result);
    }
    return true;
}

std::uint64_t utf8procGraphemes(std::string_view text) {
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_int32_t state = 0;
    utf8proc_int32_t before = -1;
    std::uint64_t clusters = 0;
    while (left > 0) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
        if (n <= 0) break;
        if (before < 0 || utf8proc_grapheme_break_stateful(before, c, &state)) ++clusters;
        before = c;
        p += n;
        left -= n;
    }
    return clusters;
}
#endif

// The median MB/s of `runs` runs of `work` over `bytes` bytes.
double rate(std::size_t bytes, int runs, const std::function<void()>& work) {
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return static_cast<double>(bytes) / 1e6 / seconds[seconds.size() / 2];
}

std::string cell(std::optional<double> mbs) {
    if (!mbs) return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", *mbs);
    return buf;
}

void row(const std::string& label, const std::string& what, std::optional<double> ours, std::optional<double> icu,
         std::optional<double> u8p, const std::string& note) {
    std::printf("| %s | %s | %s | %s | %s |%s\n", label.c_str(), what.c_str(), cell(ours).c_str(), cell(icu).c_str(),
                cell(u8p).c_str(), note.empty() ? "" : (" " + note).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_peers RUNS LABEL FILE\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::string label = argv[2];
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bench_peers: cannot open %s\n", argv[3]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<std::string_view> pieces = piecesOf(text);
#ifndef TALLIX_HAVE_ICU
    std::fprintf(stderr, "bench_peers: built without ICU (libicu-dev), its column left out\n");
#endif
#ifndef TALLIX_HAVE_UTF8PROC
    std::fprintf(stderr, "bench_peers: built without utf8proc (libutf8proc-dev), its column left out\n");
#endif

    // NFC: the outputs are compared once, so that a row never times
    // different work.
    std::string ours;
    std::string theirs;
    std::string note;
    std::optional<double> icu;
    std::optional<double> u8p;
    const double tallixNfcRate = rate(text.size(), runs, [&] { tallixNfc(pieces, ours); });
#ifdef TALLIX_HAVE_ICU
    if (icuNfc(pieces, theirs)) {
        icu = rate(text.size(), runs, [&] { icuNfc(pieces, theirs); });
        if (theirs != ours) note += "(ICU's NFC differs) ";
    }
#endif
#ifdef TALLIX_HAVE_UTF8PROC
    if (utf8procNfc(pieces, theirs)) {
        u8p = rate(text.size(), runs, [&] { utf8procNfc(pieces, theirs); });
        if (theirs != ours) note += "(utf8proc's NFC differs) ";
    }
#endif
    row(label, "NFC", tallixNfcRate, icu, u8p, note);

    // Grapheme clusters: counted, and the counts compared.
    std::uint64_t clusters = 0;
    note.clear();
    icu.reset();
    u8p.reset();
    const double tallixGraphemeRate = rate(text.size(), runs, [&] { clusters = tallixGraphemes(text); });
#ifdef TALLIX_HAVE_ICU
    std::uint64_t icuClusters = 0;
    icu = rate(text.size(), runs, [&] { icuClusters = icuGraphemes(text); });
    if (icuClusters != clusters) note += "(ICU counts " + std::to_string(icuClusters) + ") ";
#endif
#ifdef TALLIX_HAVE_UTF8PROC
    std::uint64_t utf8procClusters = 0;
    u8p = rate(text.size(), runs, [&] { utf8procClusters = utf8procGraphemes(text); });
    if (utf8procClusters != clusters) note += "(utf8proc counts " + std::to_string(utf8procClusters) + ") ";
#endif
    row(label, "grapheme clusters (" + std::to_string(clusters) + ")", tallixGraphemeRate, icu, u8p, note);
    return 0;
}
