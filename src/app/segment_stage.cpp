// --segments: every input read through the pipeline, at its turn and on one
// thread, its code points going to one segment writer that writes JSON
// Lines on standard output as it reads.
#include <memory>
#include <optional>

#include "app/stages.hpp"
#include "pipeline/consumer.hpp"
#include "pipeline/read.hpp"
#include "report/segments.hpp"
#include "text/writer.hpp"

namespace tallix::app {
namespace {

// Records are small and many: a buffer large enough for few writes, small
// enough to stay in the processor's cache between them.
constexpr std::size_t kSegmentBuffer = std::size_t{128} << 10;

class SegmentConsumer final : public pipeline::Consumer {
public:
    SegmentConsumer(text::Writer& out, report::SegmentConfig config) : out_(out), writer_(out, config) {}

    void begin(const pipeline::Begin& input) override { writer_.begin(input.name, input.unitWidth, input.start); }
    void codePoints(const CodePoint* p, std::size_t n) override { writer_.codePoints(p, n); }
    void ascii(const unsigned char* p, std::size_t n) override { writer_.ascii(p, n); }
    pipeline::Stop where() const override {
        return {writer_.line(), writer_.column(), writer_.nuls(), writer_.index()};
    }
    Status end(Status read, std::uint64_t) override {
        // What was read before a decoding error is written too.
        writer_.end();
        return read;
    }
    // A failed output ends the reading; the failure is told once, at the end.
    std::optional<Status> halted() const override {
        if (out_.failed()) return Status{};
        return std::nullopt;
    }

private:
    text::Writer& out_;
    report::SegmentWriter writer_;
};

}  // namespace

int runSegments(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log) {
    text::Writer out(io.out, "/dev/stdout", kSegmentBuffer);
    SegmentConsumer consumer(
        out, report::SegmentConfig{options.segments, options.ambiguousWide ? measure::AmbiguousWidth::Wide
                                                                           : measure::AmbiguousWidth::Narrow});
    // One thread, nothing read ahead: records are written as they are read.
    pipeline::Request request = requestFor(options, inputs, io);
    request.jobs = 1;
    request.aheadBelow = 0;
    request.pieceSize = 0;
    request.pieceHeld = 0;
    const pipeline::Outcome outcome = pipeline::readInputs(request, consumer, hooksFor(inputs, log));
    if (inputs.stopProgress) inputs.stopProgress();
    const Status written = out.flush();
    if (!written) {
        // A reader that went away has seen all it wanted.
        if (out.brokenPipe()) return 0;
        log.error(written.error().text());
        return 1;
    }
    if (!outcome.status) {
        log.error(outcome.status.error());
        return 1;
    }
    return 0;
}

}  // namespace tallix::app
