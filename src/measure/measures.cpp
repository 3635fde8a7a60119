#include "measure/measures.hpp"

#include <algorithm>
#include <array>

namespace tallix::measure {
namespace {

// The kinds of U+0000..U+007F, copied out of the two-stage table.
constexpr auto kAsciiKinds = [] {
    std::array<Kind, 128> out{};
    for (std::size_t c = 0; c < out.size(); ++c) out[c] = tables::kKinds[tables::kStage2[c]];
    return out;
}();

// Word breaking through a run of ASCII as a table: the ASCII characters
// fall in a few classes (same word-break class, same letter-or-number
// flag), and a step from a state of WordBreaker::asciiState() by a class
// gives the next state and the number of words it ends. Made by feeding
// the breaker itself, so the two cannot disagree.
struct AsciiWords {
    static_assert(WordBreaker::kAsciiStates * 16 * 4 <= 0x10000, "a step must fit in 16 bits");
    static constexpr int kClasses = 16;
    std::array<std::uint8_t, 128> classOf{};
    // Steps by state * kClasses + class: (next state * kClasses) << 2 |
    // words ended, so that a step is one read, one shift and one add.
    std::array<std::uint16_t, WordBreaker::kAsciiStates * kClasses> step{};
};

constexpr AsciiWords kAsciiWords = [] {
    AsciiWords t;
    std::array<Kind, AsciiWords::kClasses> reps{};
    int classes = 0;
    for (std::size_t c = 0; c < 128; ++c) {
        const Kind& k = kAsciiKinds[c];
        int found = 0;
        while (found < classes && (reps[found].wb != k.wb || reps[found].wordy != k.wordy)) ++found;
        if (found == classes) reps[classes++] = k;
        t.classOf[c] = static_cast<std::uint8_t>(found);
    }
    for (int s = 0; s < WordBreaker::kAsciiStates; ++s) {
        for (int k = 0; k < classes; ++k) {
            WordBreaker b;
            b.setAsciiState(static_cast<std::uint16_t>(s), 1);
            int ended = 0;
            b.next(reps[k], [&ended](std::uint64_t, bool wordy) { ended += wordy; });
            t.step[s * AsciiWords::kClasses + k] =
                static_cast<std::uint16_t>((b.asciiState() * AsciiWords::kClasses << 2) | ended);
        }
    }
    return t;
}();

// Per kind: the columns of a code point of a plain kind that starts its own
// cluster and is a boundary in every normalization form (break class
// Other, no Indic conjunct role, not pictographic, combining class 0,
// "yes" in every quick check, visible), else 0.
constexpr auto kPlainWidth = [] {
    std::array<std::uint8_t, std::size(tables::kKinds)> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Kind& k = tables::kKinds[i];
        const bool plain = k.gcb == tables::kGcbOther && k.incb == tables::kIncbNone && !k.extPict && k.ccc == 0 &&
                           k.qc == 0 && k.width != 0;
        out[i] = plain ? k.width : 0;
    }
    return out;
}();

}  // namespace

void MeasureResult::merge(const MeasureResult& later) {
    bytes += later.bytes;
    codePoints += later.codePoints;
    graphemes += later.graphemes;
    words += later.words;
    lines += later.lines;
    widestLine = std::max(widestLine, later.widestLine);
    width += later.width;
    for (int f = 0; f < kForms; ++f) {
        if (forms[f].verdict == Verdict::Yes) forms[f] = later.forms[f];
    }
}

void MeasureResult::follow(MeasureResult later) {
    for (FormResult& form : later.forms) {
        if (form.verdict != Verdict::Yes) form.at.line += lines;
    }
    merge(later);
}

// Most letters and ideographs are of a plain kind: a cluster of their
// own, a boundary in every normalization form, often a letter joining a
// letter. Answers false, changing nothing, for any other code point.
inline bool Measures::addPlain(std::uint8_t number, CodePoint c) {
    const std::uint8_t plainWidth = kPlainWidth[number];
    if (plainWidth == 0 || !graphemes_.nextPlain()) return false;
    const Kind& k = tables::kKinds[number];
    ++clusters_;
    clusterFirstWide_ = plainWidth == 2;
    clusterVisible_ = true;
    clusterEmoji_ = false;
    clusterAfterZwj_ = false;
    clusterRegional_ = 0;
    clusterWidth_ = plainWidth;
    lineWidth_ += plainWidth;
    if (!words_.joinsLetter(k)) words_.next(k, [this](std::uint64_t, bool wordy) { wordCount_ += wordy; });
    lineOpen_ = true;
    afterCR_ = false;
    norm_.ascii(c, {line_, column_++});
    return true;
}

void Measures::add(std::span<const CodePoint> run) {
    const CodePoint* p = run.data();
    const std::size_t n = run.size();
    std::size_t i = 0;
    codePoints_ += n;
    while (i < n) {
        const CodePoint c = p[i++];
        if (c >= 0x80) {
            const std::uint8_t number = kindNumber(c);
            if (!addPlain(number, c)) addKind(tables::kKinds[number], c);
            continue;
        }
        // The first ASCII code point takes the general step, which settles
        // what may join across (a CR before an LF, a prepended mark, a
        // pending word boundary); the ASCII that follows takes the fast one.
        addAscii(c);
        std::size_t j = i;
        while (j < n && p[j] < 0x80) ++j;
        if (j > i) {
            addAsciiRun(p + i, j - i);
            i = j;
        }
    }
}

// ASCII after ASCII: every code point but an LF after a CR starts a
// cluster of its own, one column wide when printable; the word breaker and
// the counters work on local copies so that they stay in registers.
void Measures::addAsciiRun(const CodePoint* p, std::size_t n) {
    std::uint64_t wordCount = wordCount_;
    std::uint64_t clusters = clusters_;
    std::uint64_t lineEnds = lineEnds_;
    std::uint64_t line = line_;
    std::uint64_t column = column_;
    std::uint64_t lineWidth = lineWidth_;
    std::uint64_t widest = widest_;
    std::uint64_t width = width_;
    bool lineOpen = lineOpen_;
    bool afterCR = afterCR_;
    // The first code point takes the word breaker's full step, which
    // settles what the code point before may have left pending; the rest
    // step through the table.
    words_.next(kAsciiKinds[p[0]], [&wordCount](std::uint64_t, bool wordy) { wordCount += wordy; });
    std::uint32_t state = words_.asciiState() * AsciiWords::kClasses;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::uint32_t>(p[i]);
        if (i != 0) {
            const std::uint32_t e = kAsciiWords.step[state + kAsciiWords.classOf[c]];
            wordCount += e & 3u;
            state = e >> 2;
        }
        if (c >= 0x20 && c != 0x7F) [[likely]] {
            ++clusters;
            ++lineWidth;
            ++column;
            lineOpen = true;
            afterCR = false;
            continue;
        }
        if (c == '\n' && afterCR) {
            afterCR = false;
            continue;
        }
        ++clusters;
        if (c == '\n' || c == '\r') {
            afterCR = c == '\r';
            ++lineEnds;
            ++line;
            column = 1;
            widest = std::max(widest, lineWidth);
            width += lineWidth;
            lineWidth = 0;
            lineOpen = false;
            continue;
        }
        if (c == '\t') lineWidth = (lineWidth / 8 + 1) * 8;
        ++column;
        lineOpen = true;
        afterCR = false;
    }
    const auto last = static_cast<std::uint32_t>(p[n - 1]);
    const Kind& k = tables::kKinds[tables::kStage2[last]];
    graphemes_.afterAscii(k);
    clusterWidth_ = k.width;
    clusterVisible_ = k.width != 0;
    clusterFirstWide_ = false;
    clusterEmoji_ = false;
    clusterAfterZwj_ = false;
    clusterRegional_ = 0;
    words_.setAsciiState(static_cast<std::uint16_t>(state / AsciiWords::kClasses), n - 1);
    wordCount_ = wordCount;
    clusters_ = clusters;
    lineEnds_ = lineEnds;
    line_ = line;
    column_ = column;
    lineWidth_ = lineWidth;
    widest_ = widest;
    width_ = width;
    lineOpen_ = lineOpen;
    afterCR_ = afterCR;
    // Every ASCII code point is a normalization boundary: the last one is
    // all the check needs to know of the run.
    if (last == '\n' || last == '\r') {
        norm_.ascii(static_cast<CodePoint>(last), {line_, 0});
    } else {
        norm_.ascii(static_cast<CodePoint>(last), {line_, column_ - 1});
    }
}

void Measures::addOther(CodePoint c) {
    const std::uint8_t number = kindNumber(c);
    if (!addPlain(number, c)) addKind(tables::kKinds[number], c);
}

void Measures::addKind(const Kind& k, CodePoint c) {
    if (graphemes_.next(k)) {
        ++clusters_;
        startCluster(k, c);
    } else {
        extendCluster(k, c);
    }
    words_.next(k, [this](std::uint64_t, bool wordy) { wordCount_ += wordy; });
    lineOpen_ = true;
    afterCR_ = false;
    norm_.next(c, k, {line_, column_++});
}

// A cluster takes no column when it holds only controls, marks and
// default-ignorable characters; two when its first character is wide or it
// is an emoji presentation sequence (a character and U+FE0F, a flag of two
// regional indicators, a keycap, an emoji ZWJ sequence); one otherwise. A
// tab moves to the next multiple of eight.
void Measures::startCluster(const Kind& k, CodePoint c) {
    if (c == '\t') {
        lineWidth_ = (lineWidth_ / 8 + 1) * 8;
        clusterWidth_ = 0;
        clusterVisible_ = false;
        return;
    }
    clusterFirstWide_ = k.width == 2;
    clusterVisible_ = k.width != 0;
    clusterEmoji_ = false;
    clusterAfterZwj_ = false;
    clusterRegional_ = k.gcb == tables::kGcbRI;
    clusterWidth_ = k.width;
    lineWidth_ += clusterWidth_;
}

void Measures::extendCluster(const Kind& k, CodePoint c) {
    if (c == 0xFE0F || c == 0x20E3) {
        clusterEmoji_ = clusterEmoji_ || clusterVisible_;
    } else if (k.gcb == tables::kGcbRI) {
        clusterEmoji_ = clusterEmoji_ || ++clusterRegional_ >= 2;
    } else if (clusterAfterZwj_ && k.extPict) {
        clusterEmoji_ = true;
    }
    clusterAfterZwj_ = k.gcb == tables::kGcbZWJ;
    clusterVisible_ = clusterVisible_ || k.width != 0;
    const std::uint8_t w = !clusterVisible_ ? 0 : (clusterFirstWide_ || clusterEmoji_) ? 2 : 1;
    lineWidth_ += w - clusterWidth_;
    clusterWidth_ = w;
}

// LF, CR LF (one end) and a lone CR end a line.
void Measures::lineEnd(CodePoint c) {
    if (c == '\n' && afterCR_) {
        afterCR_ = false;
        norm_.ascii(c, {line_ - 1, 0});
        return;
    }
    norm_.ascii(c, {line_, column_});
    afterCR_ = c == '\r';
    ++lineEnds_;
    ++line_;
    column_ = 1;
    widest_ = std::max(widest_, lineWidth_);
    width_ += lineWidth_;
    lineWidth_ = 0;
    lineOpen_ = false;
}

MeasureResult Measures::finishInput(std::string_view name, std::uint64_t bytes) {
    MeasureResult r;
    words_.finish([this](std::uint64_t, bool wordy) { wordCount_ += wordy; });
    if (lineOpen_) {
        ++lineEnds_;
        widest_ = std::max(widest_, lineWidth_);
        width_ += lineWidth_;
    }
    r.bytes = bytes;
    r.codePoints = codePoints_;
    r.graphemes = clusters_;
    r.words = wordCount_;
    r.lines = lineEnds_;
    r.widestLine = widest_;
    r.width = width_;
    const auto answers = norm_.finish();
    for (int f = 0; f < kForms; ++f) {
        r.forms[f].verdict = answers[f].verdict;
        if (answers[f].verdict != Verdict::Yes) {
            r.forms[f].name = name;
            r.forms[f].at = answers[f].at;
        }
    }
    *this = Measures();
    return r;
}

}  // namespace tallix::measure
