#include "report/segments.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "text/json_writer.hpp"

namespace tallix::report {
namespace {

char* putLiteral(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

char* putNumber(char* p, std::uint64_t v) { return std::to_chars(p, p + 20, v).ptr; }

// The kind of a word from what its letters and numbers are, in the order
// of WordKind: the first found wins.
struct WordKindFinder {
    bool letter = false;
    bool kana = false;
    bool number = false;
    bool wide = false;
    void take(const measure::Kind& k) {
        if (!k.wordy) return;
        using namespace measure::tables;
        letter = letter || k.wb == kWbALetter || k.wb == kWbHebrewLetter;
        kana = kana || k.wb == kWbKatakana;
        number = number || k.wb == kWbNumeric;
        wide = wide || (k.wb == kWbOther && k.width == 2);
    }
    WordKind kind() const {
        if (letter) return WordKind::Letter;
        if (kana) return WordKind::Kana;
        if (number) return WordKind::Number;
        return wide ? WordKind::Ideographic : WordKind::Other;
    }
};

constexpr std::uint64_t kTenTo16 = 10'000'000'000'000'000;
constexpr std::uint64_t kEach = 0x0101010101010101;

// Eight digits (values 0..9, the last in the low byte) from the low eight
// decimal digits of v.
std::uint64_t digitsOf(std::uint64_t v) {
    std::uint64_t d = 0;
    for (int i = 0; i < 8; ++i) {
        d |= (v % 10) << (8 * i);
        v /= 10;
    }
    return d;
}

// Carries every digit above 9 on to the one before (the byte above);
// answers whether the first digit carried out.
bool carry(std::uint64_t& d) {
    bool out = false;
    for (;;) {
        const std::uint64_t over = (d + 0x76 * kEach) & (0x80 * kEach);  // the digits above 9
        if (over == 0) return out;
        const std::uint64_t one = over >> 7;
        out = out || (over >> 63) != 0;
        d = d - one * 10 + (one << 8);
    }
}

// The last n (1..8) of eight digits at p as ASCII, in 8 bytes written.
char* putDigits(char* p, std::uint64_t d, int n) {
    const std::uint64_t ascii = std::byteswap(d | 0x30 * kEach) >> (8 * (8 - n));
    std::memcpy(p, &ascii, 8);
    return p + n;
}

// The digits of d that count: 1..8.
int digitCount(std::uint64_t d) { return d == 0 ? 1 : (71 - std::countl_zero(d)) / 8; }

}  // namespace

void SegmentWriter::Decimal::set(std::uint64_t v) {
    value_ = v;
    low_ = digitsOf(v % 100'000'000);
    high_ = digitsOf(v / 100'000'000);
}

inline char* SegmentWriter::Decimal::put(char* p, std::uint64_t v) {
    // Most often the last digit alone moves, and the text written before
    // is written again with that digit moved on.
    const std::uint64_t up = v - value_;
    if (up <= 9 && length_ != 0 && (low_ & 0xFF) + up <= 9) [[likely]] {
        low_ += up;
        value_ = v;
        text_ += up << (8 * (length_ - 1));
        std::memcpy(p, &text_, 8);
        return p + length_;
    }
    length_ = 0;
    if (v >= kTenTo16) [[unlikely]] {
        set(0);
        return std::to_chars(p, p + 20, v).ptr;
    }
    if (v < value_ || v - value_ > 9) {
        set(v);
    } else {
        low_ += v - value_;
        value_ = v;
        if (carry(low_)) {
            high_ += 1;
            carry(high_);
        }
    }
    if (high_ == 0) {
        length_ = static_cast<unsigned>(digitCount(low_));
        text_ = std::byteswap(low_ | 0x30 * kEach) >> (8 * (8 - length_));
        return putDigits(p, low_, static_cast<int>(length_));
    }
    p = putDigits(p, high_, digitCount(high_));
    return putDigits(p, low_, 8);
}

void SegmentWriter::setHead(std::uint64_t line) {
    std::string head = fileHead_;
    head += std::to_string(line);
    head += ",\"column\":";
    headLength_ = head.size();
    head_.assign((head.size() + 15) / 16 * 16, '\0');
    std::memcpy(head_.data(), head.data(), head.size());
    headLine_ = line;
}

inline char* SegmentWriter::putOpen(char* p, const Place& at) {
    // The name, the line and the key of the column, in pieces of a fixed
    // size from a copy padded for them.
    if (at.line != headLine_) [[unlikely]]
        setHead(at.line);
    for (std::size_t i = 0; i < head_.size(); i += 16) std::memcpy(p + i, head_.data() + i, 16);
    p += headLength_;
    p = column_.put(p, at.column);
    p = putLiteral(p, ",\"byte\":");
    p = byte_.put(p, at.byte);
    p = putLiteral(p, ",\"cp_offset\":");
    p = index_.put(p, at.index);
    p = putLiteral(p, ",\"text\":\"");
    open_ = true;
    return p;
}

inline void SegmentWriter::openRecord(const Place& at) {
    // A new line's head may be longer by a piece.
    char* const start = out_.room(head_.size() + 16 + kOpenMost);
    out_.took(static_cast<std::size_t>(putOpen(start, at) - start));
}

inline void SegmentWriter::putText(CodePoint c) {
    char* const start = out_.room(text::kMaxJsonCodePoint);
    out_.took(static_cast<std::size_t>(text::putJsonCodePoint(start, c) - start));
}

inline void SegmentWriter::closeRecord(std::uint64_t width, std::string_view kind, bool split) {
    char* const start = out_.room(kCloseMost);
    out_.took(static_cast<std::size_t>(putClose(start, width, kind, split) - start));
}

inline char* SegmentWriter::putClose(char* p, std::uint64_t width, std::string_view kind, bool split) {
    p = putLiteral(p, "\",\"width\":");
    if (width < 10) {
        *p++ = static_cast<char>('0' + width);
    } else {
        p = putNumber(p, width);
    }
    if (!kind.empty()) {
        p = putLiteral(p, ",\"kind\":\"");
        p = putLiteral(p, kind);
        *p++ = '"';
    }
    if (split) p = putLiteral(p, ",\"split\":true");
    p = putLiteral(p, "}\n");
    open_ = false;
    return p;
}

void SegmentWriter::begin(std::string_view name, unsigned unitWidth, std::uint64_t start, std::uint64_t line,
                          std::uint64_t index) {
    fileHead_ = "{\"file\":" + text::jsonString(name) + ",\"line\":";
    setHead(line);
    unitShift_ = unitWidth == 4 ? 2 : unitWidth == 2 ? 1 : 0;
    place_ = Place{};
    place_.byte = start;
    place_.line = line;
    place_.index = index;
    nuls_ = {};
    column_ = byte_ = index_ = Decimal();
    fresh();
}

void SegmentWriter::follow(const SegmentWriter& part) {
    end();
    place_ = part.place_;
    for (std::size_t r = 0; r < nuls_.size(); ++r) nuls_[r] += part.nuls_[r];
    fresh();
}

void SegmentWriter::fresh() {
    open_ = false;
    graphemes_.reset();
    cluster_ = {};
    lineWidth_ = 0;
    recordStart_ = 0;
    lineEnded_ = false;
    words_ = measure::WordBreaker();
    wordBase_ = place_.index;
    held_.clear();
    heldFrom_ = 0;
    heldAt_ = place_;
}

// LF, CR LF (one end) and a lone CR end a line; the next code point is in
// column 1 of the next line.
inline void SegmentWriter::moveOn(Place& at, CodePoint c) const {
    const auto u = static_cast<std::uint32_t>(c);
    if (unitShift_ == 0) {
        at.byte += u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    } else if (unitShift_ == 1) {
        at.byte += u < 0x10000 ? 2 : 4;
    } else {
        at.byte += 4;
    }
    ++at.index;
    if (c == '\r' || (c == '\n' && !at.afterCR)) {
        ++at.line;
        at.column = 1;
    } else if (c != '\n') {
        ++at.column;
    }
    at.afterCR = c == '\r';
}

// A line's width starts again at the first code point after its end (not
// at the LF of a CR LF, which belongs to the cluster and the end before).
inline void SegmentWriter::widthStep(CodePoint c, const measure::Kind& k) {
    const bool brk = graphemes_.next(k);
    if (brk && open_ && config_.unit == SegmentUnit::Graphemes) closeRecord(lineWidth_ - recordStart_);
    if (lineEnded_ && !(c == '\n' && place_.afterCR)) {
        lineWidth_ = 0;
        lineEnded_ = false;
    }
    if (brk) {
        if (config_.unit == SegmentUnit::Graphemes) {
            openRecord(place_);
            recordStart_ = lineWidth_;
        }
        lineWidth_ = clusterStart(k, c, lineWidth_);
    } else {
        lineWidth_ = clusterExtend(k, c, lineWidth_);
    }
}

// widthStep and putText for graphemes, with the record closed, the next
// opened and its text written in one piece of the buffer.
inline char* SegmentWriter::stepGrapheme(char* p, CodePoint c, const measure::Kind& k) {
    const bool brk = graphemes_.next(k);
    if (brk && open_) p = putClose(p, lineWidth_ - recordStart_);
    if (lineEnded_ && !(c == '\n' && place_.afterCR)) {
        lineWidth_ = 0;
        lineEnded_ = false;
    }
    if (brk) {
        p = putOpen(p, place_);
        recordStart_ = lineWidth_;
        lineWidth_ = clusterStart(k, c, lineWidth_);
    } else {
        lineWidth_ = clusterExtend(k, c, lineWidth_);
    }
    return text::putJsonCodePoint(p, c);
}

// A line's record holds its text without the line end, and its width.
inline void SegmentWriter::stepLine(CodePoint c, const measure::Kind& k) {
    const bool secondHalf = c == '\n' && place_.afterCR;
    widthStep(c, k);
    if (secondHalf) return;
    if (!open_) openRecord(place_);
    if (c == '\n' || c == '\r') {
        closeRecord(lineWidth_);
    } else {
        putText(c);
    }
}

inline void SegmentWriter::stepWord(CodePoint c, const measure::Kind& k) {
    held_.push_back(c);
    words_.next(k, [this](std::uint64_t offset, bool wordy) { wordEnds(wordBase_ + offset, wordy); });
    if (held_.size() - heldFrom_ >= kWordMost) [[unlikely]]
        cutWord();
}

// Written when it holds a letter or number, as the breaker would; the
// breaker starts afresh after it.
void SegmentWriter::cutWord() {
    const bool wordy = std::any_of(held_.begin() + static_cast<std::ptrdiff_t>(heldFrom_), held_.end(),
                                   [](CodePoint c) { return measure::kindOf(c).wordy; });
    if (wordy) writeWord(heldFrom_, held_.size(), heldAt_, true);
    for (std::size_t i = heldFrom_; i < held_.size(); ++i) moveOn(heldAt_, held_[i]);
    held_.clear();
    heldFrom_ = 0;
    words_ = measure::WordBreaker();
    wordBase_ = heldAt_.index;
}

// The segment of the held code points before `offset` has ended: written
// when it holds a letter or number, then let go.
void SegmentWriter::wordEnds(std::uint64_t offset, bool wordy) {
    const std::size_t to = heldFrom_ + static_cast<std::size_t>(offset - heldAt_.index);
    if (wordy) writeWord(heldFrom_, to, heldAt_);
    for (std::size_t i = heldFrom_; i < to; ++i) moveOn(heldAt_, held_[i]);
    heldFrom_ = to;
    if (heldFrom_ == held_.size()) {
        held_.clear();
        heldFrom_ = 0;
    } else if (heldFrom_ >= 4096 && heldFrom_ * 2 >= held_.size()) {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldFrom_));
        heldFrom_ = 0;
    }
}

// A word's width is that of its clusters alone (no tab is part of a word).
void SegmentWriter::writeWord(std::size_t from, std::size_t to, const Place& at, bool split) {
    graphemes_.reset();
    std::uint64_t width = 0;
    WordKindFinder kind;
    openRecord(at);
    for (std::size_t i = from; i < to; ++i) {
        const CodePoint c = held_[i];
        const measure::Kind& k = measure::kindOf(c);
        width = graphemes_.next(k) ? clusterStart(k, c, width) : clusterExtend(k, c, width);
        kind.take(k);
        putText(c);
    }
    closeRecord(width, kWordKindNames[static_cast<std::size_t>(kind.kind())], split);
}

void SegmentWriter::end() {
    switch (config_.unit) {
    case SegmentUnit::Graphemes:
        if (open_) closeRecord(lineWidth_ - recordStart_);
        break;
    case SegmentUnit::Lines:
        if (open_) closeRecord(lineWidth_);
        break;
    case SegmentUnit::Words:
        words_.finish([this](std::uint64_t offset, bool wordy) { wordEnds(wordBase_ + offset, wordy); });
        break;
    }
    held_.clear();
    held_.shrink_to_fit();
    heldFrom_ = 0;
}

void SegmentWriter::codePoints(const CodePoint* p, std::size_t n) {
    switch (config_.unit) {
    case SegmentUnit::Graphemes: runGraphemes(p, n); break;
    case SegmentUnit::Lines: run<SegmentUnit::Lines>(p, n); break;
    case SegmentUnit::Words: run<SegmentUnit::Words>(p, n); break;
    }
}

void SegmentWriter::ascii(const unsigned char* p, std::size_t n) {
    switch (config_.unit) {
    case SegmentUnit::Graphemes: runGraphemes(p, n); break;
    case SegmentUnit::Lines: run<SegmentUnit::Lines>(p, n); break;
    case SegmentUnit::Words: run<SegmentUnit::Words>(p, n); break;
    }
}

// A printable ASCII character right after another, neither escaped in
// JSON: a cluster of its own, one column wide, one code unit on.
inline char* SegmentWriter::asciiGrapheme(char* p, CodePoint c, const measure::Kind& k) {
    p = putClose(p, lineWidth_ - recordStart_);
    p = putOpen(p, place_);
    *p++ = static_cast<char>(c);
    graphemes_.afterAscii(k);
    recordStart_ = lineWidth_;
    lineWidth_ = clusterStart(k, c, lineWidth_);
    place_.byte += std::uint64_t{1} << unitShift_;
    ++place_.index;
    ++place_.column;
    return p;
}

// Graphemes in batches of code points, each given the room its records
// may take at once: a head (a line's may be longer by a piece) and the
// rest of a step for each.
template <class Unit>
void SegmentWriter::runGraphemes(const Unit* p, std::size_t n) {
    const auto plain = [](auto u) {
        const auto v = static_cast<std::uint32_t>(u);
        return v - 0x20 < 0x5F && v != '"' && v != '\\';
    };
    const std::size_t stepMost = fileHead_.size() + 48 + kGraphemeMost;
    const std::size_t batchMost = std::max<std::size_t>(1, std::min<std::size_t>(256, out_.capacity() / stepMost));
    for (std::size_t i = 0; i < n;) {
        const std::size_t end = i + std::min(n - i, batchMost);
        char* const start = out_.room((end - i) * stepMost);
        char* q = start;
        for (; i < end; ++i) {
            const auto c = static_cast<CodePoint>(p[i]);
            // After the first of a run, printable ASCII after printable
            // ASCII needs none of the general step.
            if (i > 0 && plain(p[i]) && plain(p[i - 1])) {
                q = asciiGrapheme(q, c, measure::kindOf(c));
                continue;
            }
            const measure::Kind& k = measure::kindOf(c);
            if (c == 0) [[unlikely]]
                ++nuls_[place_.index & 3];
            q = stepGrapheme(q, c, k);
            if (c == '\n' || c == '\r') lineEnded_ = true;
            moveOn(place_, c);
        }
        out_.took(static_cast<std::size_t>(q - start));
    }
}

template <SegmentUnit U, class Unit>
void SegmentWriter::run(const Unit* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<CodePoint>(p[i]);
        const measure::Kind& k = measure::kindOf(c);
        if (c == 0) [[unlikely]]
            ++nuls_[place_.index & 3];
        if constexpr (U == SegmentUnit::Lines) {
            stepLine(c, k);
        } else {
            stepWord(c, k);
        }
        if (c == '\n' || c == '\r') lineEnded_ = true;
        moveOn(place_, c);
    }
}

}  // namespace tallix::report
