// --segments: every input read through the pipeline, its code points going
// to one segment writer that writes JSON Lines on standard output as it
// reads. On several threads, small files and the pieces of a large UTF-8
// file (told where they begin in it) are segmented ahead into memory, each
// up to its share, and their records written at their turn; a part that
// outgrows its share is segmented again at its turn.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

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
// The records all parts segmented ahead hold at most (four parts per
// thread are under way), and the input each part takes: a record per
// character of ASCII is about a hundred bytes.
constexpr std::size_t kHeldRecords = std::size_t{8} << 20;
constexpr std::size_t kRecordsPerByte = 128;

// The buffers parts hold their records in, kept for the next parts: a
// part's records are large, and memory taken afresh for each costs the
// system as much as segmenting them.
class Buffers {
public:
    explicit Buffers(std::size_t size) : size_(size) {}
    std::unique_ptr<char[]> take() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<char[]> b = std::move(free_.back());
                free_.pop_back();
                return b;
            }
        }
        return std::make_unique_for_overwrite<char[]>(size_);
    }
    void give(std::unique_ptr<char[]> b) {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(b));
    }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> free_;
};

// What every segments consumer does with what it reads: hands it to its
// segment writer (a member of the consumer, bound before it is made).
class SegmentFeed : public pipeline::Consumer {
public:
    void codePoints(const CodePoint* p, std::size_t n) override { writer_.codePoints(p, n); }
    void ascii(const unsigned char* p, std::size_t n) override { writer_.ascii(p, n); }
    pipeline::Stop where() const override {
        return {writer_.line(), writer_.column(), writer_.nuls(), writer_.index()};
    }
    // What was read before a decoding error is written too.
    Status end(Status read, std::uint64_t) override {
        writer_.end();
        return read;
    }

protected:
    explicit SegmentFeed(report::SegmentWriter& writer) : writer_(writer) {}

private:
    report::SegmentWriter& writer_;
};

// An input read ahead, or a piece of a large one, segmented into memory.
class SegmentPart final : public SegmentFeed {
public:
    SegmentPart(Buffers& buffers, report::SegmentConfig config)
        : SegmentFeed(writer_),
          buffers_(buffers),
          out_(text::Writer::InMemory{}, buffers.take(), buffers.size()),
          writer_(out_, config) {}
    ~SegmentPart() override { buffers_.give(out_.release()); }
    SegmentPart(const SegmentPart&) = delete;
    SegmentPart& operator=(const SegmentPart&) = delete;

    void begin(const pipeline::Begin& input) override {
        writer_.begin(input.name, input.unitWidth, input.start, input.line, input.index);
    }
    bool kept() const override { return !out_.overflowed(); }

    std::string_view records() const { return out_.held(); }
    const report::SegmentWriter& writer() const { return writer_; }

private:
    Buffers& buffers_;
    text::Writer out_;
    report::SegmentWriter writer_;
};

class SegmentConsumer final : public SegmentFeed {
public:
    SegmentConsumer(text::Writer& out, report::SegmentConfig config, std::size_t held)
        : SegmentFeed(writer_), out_(out), config_(config), buffers_(held), writer_(out, config) {}

    // A piece read at its turn goes on from what was taken before it.
    void begin(const pipeline::Begin& input) override {
        if (input.kind != pipeline::Begin::Kind::Piece) writer_.begin(input.name, input.unitWidth, input.start);
    }
    // A failed output ends the reading; the failure is told once, at the end.
    std::optional<Status> halted() const override {
        if (out_.failed()) return Status{};
        return std::nullopt;
    }

    std::unique_ptr<pipeline::Consumer> fork() override { return std::make_unique<SegmentPart>(buffers_, config_); }
    void follow(pipeline::Consumer& part) override {
        const auto& done = static_cast<const SegmentPart&>(part);
        writer_.follow(done.writer());
        out_.put(done.records());
    }

private:
    text::Writer& out_;
    report::SegmentConfig config_;
    Buffers buffers_;
    report::SegmentWriter writer_;
};

}  // namespace

int runSegments(const Options& options, const CheckInputs& inputs, const RunIO& io, Logger& log) {
    text::Writer out(io.out, "/dev/stdout", kSegmentBuffer);
    // Each part's share of the records held, and the input that makes about
    // that many (never less room than the writer of the run has).
    const std::size_t held = std::max(kHeldRecords / (4 * std::size_t{inputs.jobs}), kSegmentBuffer);
    const std::uint64_t piece = held / kRecordsPerByte;
    SegmentConsumer consumer(
        out,
        report::SegmentConfig{options.segments,
                              options.ambiguousWide ? measure::AmbiguousWidth::Wide : measure::AmbiguousWidth::Narrow},
        held);
    pipeline::Request request = requestFor(options, inputs, io);
    request.aheadBelow = piece;
    request.pieceSize = piece;
    request.pieceHeld = 4 * piece;
    request.placePieces = true;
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
