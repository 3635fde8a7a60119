#include "measure/measures.hpp"

#include <algorithm>

namespace tallix::measure {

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

void Measures::addOther(CodePoint c) {
    const Kind& k = kindOf(c);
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
