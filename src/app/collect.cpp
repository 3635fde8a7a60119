#include "app/collect.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "parallel/decode_input.hpp"
#include "parallel/tally.hpp"
#include "pipeline/consumer.hpp"
#include "pipeline/read.hpp"

namespace tallix::app {

namespace {

// The measures of one piece of a file.
class MeasureFollower final : public parallel::Follower {
public:
    MeasureFollower(std::string_view name, measure::AmbiguousWidth ambiguous) : name_(name), measures_(ambiguous) {}
    void take(const CodePoint* p, std::size_t n) override { measures_.add(std::span<const CodePoint>(p, n)); }
    void takeAscii(const unsigned char* p, std::size_t n) override {
        measures_.addAscii(std::span<const unsigned char>(p, n));
    }
    void finish(std::uint64_t bytes) override { result_ = measures_.finishInput(name_, bytes); }
    const measure::MeasureResult& result() const { return result_; }

private:
    std::string_view name_;
    measure::Measures measures_;
    measure::MeasureResult result_;
};

// Count tables for inputs read ahead, used again once taken: a fresh table
// costs a mapping and its first page faults, more than a small file's
// decoding.
class CountsPool {
public:
    std::unique_ptr<scan::CodePointCounts> get() {
        {
            std::lock_guard lock(m_);
            if (!free_.empty()) {
                std::unique_ptr<scan::CodePointCounts> counts = std::move(free_.back());
                free_.pop_back();
                return counts;
            }
        }
        return std::make_unique<scan::CodePointCounts>();
    }
    void put(std::unique_ptr<scan::CodePointCounts> counts) {
        if (counts == nullptr) return;
        counts->clear();
        std::lock_guard lock(m_);
        free_.push_back(std::move(counts));
    }

private:
    std::mutex m_;
    std::vector<std::unique_ptr<scan::CodePointCounts>> free_;
};

// The counts of the run (and the sequences and measures when asked): each
// input counted into `counts_` (the run's, or a table of its own while it
// may yet be left out or is reported on its own) and, once read in full,
// recorded in the run's inputs. A part, read ahead on another thread, counts
// into a table from the pool and measures with measures of its own.
class CountsConsumer final : public pipeline::Consumer {
public:
    // The run's consumer.
    CountsConsumer(const CollectRequest& request, report::RunInputs& out, const CollectHooks& hooks, CountsPool& pool)
        : request_(request), out_(&out), hooks_(&hooks), pool_(pool), measures_(request.measures) {
        if (request.keepGoing || request.perInput) own_ = std::make_unique<scan::CodePointCounts>();
        if (request.measures != nullptr) ambiguous_ = request.measures->ambiguous();
    }
    // A part. Made on a reading thread: the run's measures, which the run's
    // thread writes meanwhile, are not read here.
    CountsConsumer(const CollectRequest& request, CountsPool& pool, measure::AmbiguousWidth ambiguous)
        : request_(request), pool_(pool), ambiguous_(ambiguous), counted_(pool.get()) {
        if (request.measures != nullptr) {
            ownMeasures_ = std::make_unique<measure::Measures>(ambiguous);
            measures_ = ownMeasures_.get();
        }
    }
    ~CountsConsumer() override { pool_.put(std::move(counted_)); }
    CountsConsumer(const CountsConsumer&) = delete;
    CountsConsumer& operator=(const CountsConsumer&) = delete;

    void begin(const pipeline::Begin& input) override {
        start(input.name);
        input_.encoding = input.encoding;
        tally_.emplace(*counts_, request_.keepSequences ? &input_.sequence : nullptr,
                       [this](CodePoint c, std::uint64_t index) { where_.note(c, index); });
    }
    void codePoints(const CodePoint* p, std::size_t n) override {
        tally_->batch(p, n);
        if (measures_ != nullptr) measures_->add(std::span<const CodePoint>(p, n));
    }
    void ascii(const unsigned char* p, std::size_t n) override {
        tally_->ascii(p, n);
        if (measures_ != nullptr) measures_->addAscii(std::span<const unsigned char>(p, n));
    }
    pipeline::Stop where() const override { return where_.at(decoded()); }

    // A named file is decoded here, with the threads the request allows
    // (chunks counted in any order, and the measures' pieces followed in
    // order); only the measures on one thread read it as a stream.
    std::optional<scan::ReadResult> readFile(int fd, const std::string& name) override {
        if (request_.measures != nullptr && request_.jobs <= 1) return std::nullopt;
        start(name);
        parallel::Destination to{*counts_, request_.keepSequences ? &input_.sequence : nullptr,
                                 [this](CodePoint c, std::uint64_t index) { where_.note(c, index); },
                                 [this](const scan::NulPattern& nuls) { where_.addNuls(nuls); }};
        // The measures of each piece, added up in input order.
        measure::MeasureResult measured;
        const parallel::Following following{
            [&] { return std::make_unique<MeasureFollower>(input_.name, request_.measures->ambiguous()); },
            [&](parallel::Follower& f) { measured.follow(static_cast<MeasureFollower&>(f).result()); }};
        if (request_.measures != nullptr) to.following = &following;
        scan::ReadResult result =
            parallel::decodeFile(fd, name, input_.name, request_.encoding, {.jobs = request_.jobs}, to);
        if (result.status && request_.measures != nullptr) input_.measures = std::move(measured);
        input_.encoding = result.encoding;
        decoded_ = to.decoded;
        measured_ = true;
        return result;
    }

    Status end(Status read, std::uint64_t bytes) override {
        if (tally_) {
            tally_->flush();
            decoded_ = tally_->decoded();
            tally_.reset();
            // Ends the input for the measures either way; a failed input's
            // are dropped.
            if (measures_ != nullptr && !measured_) {
                measure::MeasureResult m = measures_->finishInput(input_.name, bytes);
                if (read) input_.measures = std::move(m);
            }
        }
        input_.codePointCount = decoded_;
        if (out_ == nullptr) return read;  // a part: taken at its turn
        if (!read) {
            if (own_) own_->clear();
            pool_.put(std::move(taken_));
            return read;
        }
        record();
        return read;
    }

    std::unique_ptr<pipeline::Consumer> fork() override {
        return std::make_unique<CountsConsumer>(request_, pool_, ambiguous_);
    }

    void follow(pipeline::Consumer& part) override {
        auto& read = static_cast<CountsConsumer&>(part);
        input_ = std::move(read.input_);
        decoded_ = read.decoded_;
        where_ = read.where_;
        tally_.reset();
        measured_ = true;
        std::swap(taken_, read.counted_);
    }

    std::optional<Status> halted() const override { return halted_; }

private:
    void start(std::string_view name) {
        input_ = report::InputSource{};
        input_.name = std::string(name);
        where_ = pipeline::Whereabouts();
        decoded_ = 0;
        measured_ = false;
        counts_ = counted_ ? counted_.get() : own_ ? own_.get() : &out_->counts;
    }

    std::uint64_t decoded() const { return tally_ ? tally_->decoded() : decoded_; }

    // Records an input read in full in the run's inputs.
    void record() {
        // An input read ahead brings counts of its own, else `counts_`
        // holds what it added.
        scan::CodePointCounts* its = taken_ ? taken_.get() : own_.get();
        if (its != nullptr) {
            if (request_.perInput && hooks_->inputDone) {
                if (Status done = hooks_->inputDone(input_, *its); !done) {
                    halted_ = std::move(done);
                    return;
                }
            }
            out_->counts.addAll(*its);
            if (own_) own_->clear();
        }
        pool_.put(std::move(taken_));
        if (input_.measures) out_->measures->merge(*input_.measures);
        out_->sources.push_back(std::move(input_));
    }

    const CollectRequest& request_;
    report::RunInputs* out_ = nullptr;  // null in a part
    const CollectHooks* hooks_ = nullptr;
    CountsPool& pool_;
    measure::AmbiguousWidth ambiguous_ = measure::AmbiguousWidth::Narrow;  // of the measures, set once
    measure::Measures* measures_ = nullptr;
    std::unique_ptr<measure::Measures> ownMeasures_;
    std::unique_ptr<scan::CodePointCounts> own_;      // an input's own counts, when counted apart
    std::unique_ptr<scan::CodePointCounts> counted_;  // a part's counts
    std::unique_ptr<scan::CodePointCounts> taken_;    // the counts of the part followed
    scan::CodePointCounts* counts_ = nullptr;
    report::InputSource input_;
    std::optional<parallel::Tally> tally_;
    pipeline::Whereabouts where_;
    std::uint64_t decoded_ = 0;
    bool measured_ = false;  // the input's measures are done
    std::optional<Status> halted_;
};

}  // namespace

CollectOutcome collect(const CollectRequest& request, report::RunInputs& out, const CollectHooks& hooks) {
    out.sequencesKept = request.keepSequences;
    if (request.measures != nullptr) out.measures.emplace();
    if (request.noInputs) return {};

    pipeline::Request read;
    read.stdinFd = request.stdinFd;
    read.names = request.names;
    read.encoding = request.encoding;
    read.jobs = request.jobs;
    read.keepGoing = request.keepGoing;
    // Small regular files are read ahead: those below the size a file is
    // split at.
    read.aheadBelow = 2 * parallel::Split{}.minChunk;
    pipeline::Hooks told;
    told.reading = hooks.started;
    told.told = hooks.told;
    told.failed = hooks.failed;

    CountsPool pool;
    CountsConsumer consumer(request, out, hooks, pool);
    const pipeline::Outcome outcome = pipeline::readInputs(read, consumer, told);
    return {outcome.status, outcome.failures};
}

}  // namespace tallix::app
