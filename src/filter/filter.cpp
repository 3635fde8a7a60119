#include "filter/filter.hpp"

namespace tallix::filter {

Filter::Filter(const FilterConfig& config, ByteSink& sink) : output_(config.output), encoder_(sink) {
    first_ = &encoder_;
    if (config.form) {
        normalizer_.emplace(*config.form, *first_);
        first_ = &*normalizer_;
    }
    afterStrip_ = first_;
    if (config.strip != 0) {
        stripper_.emplace(check::CheckConfig{config.strip, config.allow, false, true, config.scripts}, *first_);
        first_ = &*stripper_;
    }
}

void Filter::begin(scan::Encoding encoding, bool mark, const StripRule& rule) {
    if (open_) end();
    open_ = true;
    // The filters write the UTF encodings only: the text of an input in a
    // legacy encoding goes out in UTF-8 (the run says so).
    const scan::Encoding out = output_.value_or(encoding);
    encoder_.setEncoding(scan::isLegacy(out) ? scan::Encoding::Utf8 : out);
    // The stripper judges code points and passes on the bytes of what it
    // keeps whole; every other stage takes UTF-8 as it is.
    bytes_ = encoder_.encoding() == scan::Encoding::Utf8;
    if (mark) {
        const CodePoint bom = 0xFEFF;
        encoder_.codePoints(&bom, 1);
    }
    if (stripper_) {
        first_ = rule.excluded ? afterStrip_ : &*stripper_;
        if (!rule.excluded) stripper_->begin(scan::unitWidth(encoding), rule.allow, bytes_);
    }
}

void Filter::end() {
    first_->finish();
    open_ = false;
}

std::array<std::uint64_t, check::kClassCount> Filter::stripped() const {
    if (stripper_) return stripper_->counts();
    return {};
}

void normalizeToUtf8(std::span<const CodePoint> in, measure::Form f, std::string& out) {
    StringSink sink;
    sink.text.swap(out);
    Filter filter(FilterConfig{f, 0, {}, scan::Encoding::Utf8}, sink);
    filter.begin(scan::Encoding::Utf8, false);
    filter.codePoints(in.data(), in.size());
    filter.end();
    out.swap(sink.text);
}

}  // namespace tallix::filter
