// The filters: every input read through the pipeline, as for the check
// (with the same messages, --keep-going and threads), and its text written
// on standard output without the stripped characters, in a normalization
// form, in the output encoding. A large file is cut at line starts, where
// neither the check nor any normalization form joins the two sides: each
// piece is filtered on its own, ahead on the run's threads, and written in
// input order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/options.hpp"
#include "app/stages.hpp"
#include "base/error.hpp"
#include "check/classes.hpp"
#include "filter/encoder.hpp"
#include "filter/filter.hpp"
#include "pipeline/consumer.hpp"
#include "pipeline/read.hpp"
#include "pipeline/settle.hpp"
#include "policy/policy.hpp"
#include "scan/encoding.hpp"
#include "text/writer.hpp"

namespace tallix::app {
namespace {

// Pieces of a large file filtered ahead of their turn: at most this many
// bytes each (fewer on many threads); a piece four times as long (a very
// long line) is filtered at its turn.
constexpr std::uint64_t kFilterPiece = std::uint64_t{256} << 10;
// The output all parts filtered ahead hold at most (four parts per thread
// are under way); a part that makes more than its share is filtered again at
// its turn, writing as it goes.
constexpr std::uint64_t kHeldOutputs = std::uint64_t{8} << 20;

class WriterSink final : public filter::ByteSink {
public:
    explicit WriterSink(text::Writer& out) : out_(out) {}
    void write(std::string_view bytes) override { out_.put(bytes); }

private:
    text::Writer& out_;
};

// Output held for a part, up to `most` bytes.
class HeldSink final : public filter::ByteSink {
public:
    explicit HeldSink(std::size_t most) : most_(most) {}
    void write(std::string_view bytes) override {
        if (full) return;
        if (text.size() + bytes.size() > most_) {
            full = true;
            std::string().swap(text);
            return;
        }
        text.append(bytes);
    }
    std::string text;
    bool full = false;

private:
    std::size_t most_;
};

// Where decoding stands in an input: the code points below U+000E, found
// quickly in each run, kept up in the pipeline's Whereabouts.
class Place {
public:
    void take(const CodePoint* p, std::size_t n) {
        std::size_t i = 0;
        // Sixteen at a time while none is below U+000E.
        for (; n - i >= 16; i += 16) {
            bool low = false;
            for (std::size_t k = 0; k < 16; ++k) low |= p[i + k] < 0x0E;
            if (low) {
                for (std::size_t k = 0; k < 16; ++k) {
                    if (p[i + k] < 0x0E) note(p[i + k], n_ + i + k);
                }
            }
        }
        for (; i < n; ++i) {
            if (p[i] < 0x0E) note(p[i], n_ + i);
        }
        n_ += n;
    }
    void take(const unsigned char* p, std::size_t n) {
        std::size_t i = 0;
        // Eight at a time while none is below 0x0E: adding 0x72 to an ASCII
        // byte sets its high bit exactly when it is 0x0E or above.
        constexpr std::uint64_t kHigh = 0x8080808080808080u;
        for (; n - i >= 8; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (((w + 0x7272727272727272u) & kHigh) == kHigh) continue;
            for (std::size_t k = 0; k < 8; ++k) {
                if (p[i + k] < 0x0E) note(p[i + k], n_ + i + k);
            }
        }
        for (; i < n; ++i) {
            if (p[i] < 0x0E) note(p[i], n_ + i);
        }
        n_ += n;
    }
    // The n code points of well-formed UTF-8 p[0..size).
    void takeUtf8(const unsigned char* p, std::size_t size, std::size_t n) {
        where_.noteUtf8(p, size, n_, n);
        n_ += n;
    }
    // Takes what `part` took, begun at a line start, after what came before.
    void follow(const Place& part) {
        where_.follow(part.where_, n_);
        n_ += part.n_;
    }
    pipeline::Stop stop() const { return where_.at(n_); }

private:
    void note(CodePoint c, std::uint64_t index) { where_.note(c, index); }

    std::uint64_t n_ = 0;
    pipeline::Whereabouts where_;
};

// What the policy's paths say of the input `name` for the strip.
filter::StripRule stripRule(const policy::Matcher* paths, std::string_view name) {
    if (paths == nullptr) return {};
    policy::InputRule rule = paths->rule(name);
    return {rule.excluded, std::move(rule.allow)};
}

// An input read ahead, or a piece of a large one, filtered into memory. It
// never writes a byte-order mark: the run's consumer does, as the input
// begins.
class FilterPart final : public pipeline::Consumer {
public:
    FilterPart(const filter::FilterConfig& config, std::size_t held, const policy::Matcher* paths)
        : sink_(held), filter_(config, sink_), paths_(paths) {}

    void begin(const pipeline::Begin& input) override {
        filter_.begin(input.encoding, false, stripRule(paths_, input.name));
    }
    void codePoints(const CodePoint* p, std::size_t n) override {
        place_.take(p, n);
        filter_.codePoints(p, n);
    }
    void ascii(const unsigned char* p, std::size_t n) override {
        place_.take(p, n);
        filter_.ascii(p, n);
    }
    void utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) override {
        place_.takeUtf8(bytes, size, n);
        filter_.utf8(bytes, size, p, n);
    }
    bool bytesSuffice() const override { return filter_.bytesAlone(); }
    pipeline::Stop where() const override { return place_.stop(); }
    Status end(Status read, std::uint64_t) override {
        filter_.end();
        return read;
    }
    bool kept() const override { return !sink_.full; }

    const std::string& bytes() const { return sink_.text; }
    const Place& place() const { return place_; }
    std::array<std::uint64_t, check::kClassCount> stripped() const { return filter_.stripped(); }

private:
    HeldSink sink_;
    filter::Filter filter_;
    const policy::Matcher* paths_;
    Place place_;
};

// The filter of the run, writing on standard output as it goes.
class FilterConsumer final : public pipeline::Consumer {
public:
    FilterConsumer(const filter::FilterConfig& config, std::size_t held, text::Writer& out,
                   const policy::Matcher* paths)
        : config_(config), held_(held), out_(out), sink_(out), filter_(config, sink_), paths_(paths) {}

    void begin(const pipeline::Begin& input) override {
        if (input.kind != pipeline::Begin::Kind::Piece) place_ = Place();
        // A piece starts at a line start, afresh.
        filter_.begin(input.encoding, input.kind != pipeline::Begin::Kind::Piece && input.start > 0,
                      stripRule(paths_, input.name));
    }
    void codePoints(const CodePoint* p, std::size_t n) override {
        place_.take(p, n);
        filter_.codePoints(p, n);
    }
    void ascii(const unsigned char* p, std::size_t n) override {
        place_.take(p, n);
        filter_.ascii(p, n);
    }
    void utf8(const unsigned char* bytes, std::size_t size, const CodePoint* p, std::size_t n) override {
        place_.takeUtf8(bytes, size, n);
        filter_.utf8(bytes, size, p, n);
    }
    bool bytesSuffice() const override { return filter_.bytesAlone(); }
    pipeline::Stop where() const override { return place_.stop(); }
    // What was read before a decoding error is written too.
    Status end(Status read, std::uint64_t) override {
        filter_.end();
        return read;
    }

    std::unique_ptr<pipeline::Consumer> fork() override { return std::make_unique<FilterPart>(config_, held_, paths_); }

    void follow(pipeline::Consumer& part) override {
        const auto& done = static_cast<const FilterPart&>(part);
        filter_.end();
        out_.put(done.bytes());
        place_.follow(done.place());
        const std::array<std::uint64_t, check::kClassCount> stripped = done.stripped();
        for (std::size_t i = 0; i < check::kClassCount; ++i) followed_[i] += stripped[i];
    }

    std::optional<Status> halted() const override {
        if (out_.brokenPipe()) return Status{};
        if (out_.failed()) return out_.status();
        return std::nullopt;
    }

    std::array<std::uint64_t, check::kClassCount> stripped() const {
        std::array<std::uint64_t, check::kClassCount> all = filter_.stripped();
        for (std::size_t i = 0; i < check::kClassCount; ++i) all[i] += followed_[i];
        return all;
    }

private:
    const filter::FilterConfig& config_;
    std::size_t held_;
    text::Writer& out_;
    WriterSink sink_;
    filter::Filter filter_;
    const policy::Matcher* paths_;
    Place place_;
    std::array<std::uint64_t, check::kClassCount> followed_{};
};

}  // namespace

int runFilter(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log) {
    // The strip takes the check's policy file: its allowed code points, its
    // script level and its paths; --strip alone says which classes go.
    const std::string cwd = workingFolder();
    std::optional<policy::Found> found;
    if (options.stripClasses != 0) {
        Result<std::optional<policy::Found>> loaded = findPolicy(options, cwd);
        if (!loaded) {
            if (inputs.stopProgress) inputs.stopProgress();
            log.error(loaded.error());
            return 1;
        }
        found = std::move(*loaded);
    }
    Options settled = options;
    std::optional<policy::Matcher> paths;
    if (found) {
        settlePolicy(settled, found->policy);
        if (!found->policy.exclude.empty() || !found->policy.allowPaths.empty()) paths.emplace(*found, cwd);
    }
    filter::FilterConfig config;
    config.form = options.normalize;
    config.strip = options.stripClasses;
    config.allow = settled.allow;
    config.scripts = settled.scripts;
    config.output = options.outputEncoding;
    if (!config.output && inputs.encoding && scan::isLegacy(*inputs.encoding)) {
        log.warn("output in UTF-8", {{"reason", "--output-encoding=same writes only the UTF encodings"}});
    }

    // Each part's share of the output held, and pieces a quarter of that.
    const std::uint64_t held = std::max<std::uint64_t>(kHeldOutputs / (4 * std::uint64_t{inputs.jobs}), 64 << 10);
    const std::uint64_t piece = std::clamp<std::uint64_t>(held / 4, 16 << 10, kFilterPiece);
    text::Writer out(io.out, "/dev/stdout");
    FilterConsumer consumer(config, static_cast<std::size_t>(held), out, paths ? &*paths : nullptr);
    pipeline::Request request = requestFor(options, inputs, io);
    request.aheadBelow = 2 * piece;
    request.pieceSize = piece;
    request.pieceHeld = 4 * piece;
    const pipeline::Outcome outcome = pipeline::readInputs(request, consumer, hooksFor(inputs, log));
    if (inputs.stopProgress) inputs.stopProgress();
    const Status written = out.flush();

    // A reader that went away has seen all it wanted.
    int status = outcome.failures > 0 ? 1 : 0;
    if (!outcome.status && !out.brokenPipe()) {
        log.error(outcome.status.error());
        status = 1;
    } else if (outcome.status && !written && !out.brokenPipe()) {
        log.error(written.error().text());
        status = 1;
    }
    // What was left out of what was written, class by class, last.
    if (options.stripClasses != 0) {
        const std::array<std::uint64_t, check::kClassCount> stripped = consumer.stripped();
        for (std::size_t i = 0; i < check::kClassCount; ++i) {
            if ((options.stripClasses & check::bit(static_cast<check::Class>(i))) == 0) continue;
            log.info("stripped", {{"class", check::kClassNames[i]}, {"count", stripped[i]}});
        }
    }
    return status;
}

}  // namespace tallix::app
