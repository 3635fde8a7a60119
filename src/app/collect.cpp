#include "app/collect.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <vector>

#include "parallel/decode_input.hpp"
#include "parallel/pieces.hpp"
#include "parallel/tally.hpp"
#include "scan/reader.hpp"

namespace tallix::app {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// What every decoded input ends with: a failure placed at its line and
// column, or the warnings its decoding calls for and its record filled in.
Status finishInput(scan::ReadResult& result, std::uint64_t n, const pipeline::Whereabouts& where,
                   scan::InputSource& input, const CollectRequest& request, const CollectHooks& hooks) {
    pipeline::Diagnostics told;
    const scan::Encoding encoding = result.encoding;
    if (Status s = pipeline::settle(std::move(result), input.name, request.encoding.has_value(), where.at(n), told);
        !s) {
        return s;
    }
    if (hooks.told) {
        for (const pipeline::Diagnostic& d : told) hooks.told(d);
    }
    input.encoding = encoding;
    input.codePointCount = n;
    return {};
}

// The measures of one piece of a file.
class MeasureFollower final : public parallel::Follower {
public:
    explicit MeasureFollower(std::string_view name) : name_(name) {}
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

// Decodes one named file with the threads the request allows into `counts`
// and, when asked, its sequence and measures; fills in `input` on success.
Status decodeSplit(int fd, const std::string& name, const CollectRequest& request, scan::CodePointCounts& counts,
                   scan::InputSource& input, const CollectHooks& hooks) {
    input.name = name;
    pipeline::Whereabouts where;
    parallel::Destination to{counts, request.keepSequences ? &input.sequence : nullptr,
                             [&](CodePoint c, std::uint64_t index) { where.note(c, index); },
                             [&](const std::array<std::uint64_t, 4>& nuls) { where.addNuls(nuls); }};
    // The measures of each piece, added up in input order.
    measure::MeasureResult measured;
    const parallel::Following following{
        [&] { return std::make_unique<MeasureFollower>(input.name); },
        [&](parallel::Follower& f) { measured.follow(static_cast<MeasureFollower&>(f).result()); }};
    if (request.measures != nullptr) to.following = &following;
    scan::ReadResult result = parallel::decodeFile(fd, name, input.name, request.encoding, {.jobs = request.jobs}, to);
    if (result.status && request.measures != nullptr) input.measures = std::move(measured);
    return finishInput(result, to.decoded, where, input, request, hooks);
}

// The sink of a measured input: the code points go to the counts (and the
// sequence) through a Tally and, in the same order, to the measures. Single
// code points are gathered into runs; bulk-decoded stretches and ASCII
// stretches go to the measures as they come, with nothing copied.
class MeasuredTally {
public:
    MeasuredTally(parallel::Tally& tally, measure::Measures& measures) : tally_(tally), measures_(measures) {}

    void operator()(CodePoint c) {
        tally_(c);
        held_[count_++] = c;
        if (count_ == held_.size()) [[unlikely]]
            flush();
    }
    void batch(const CodePoint* cps, std::size_t n) {
        tally_.batch(cps, n);
        flush();
        measures_.add(std::span<const CodePoint>(cps, n));
    }
    void ascii(const unsigned char* p, std::size_t n) {
        tally_.ascii(p, n);
        flush();
        measures_.addAscii(std::span<const unsigned char>(p, n));
    }
    // Hands the code points held to the measures.
    void flush() {
        if (count_ == 0) return;
        measures_.add(std::span<const CodePoint>(held_.data(), count_));
        count_ = 0;
    }

private:
    parallel::Tally& tally_;
    measure::Measures& measures_;
    std::array<CodePoint, 256> held_;
    std::size_t count_ = 0;
};

// Decodes one input under `name` into `counts` and, when asked, its
// sequence; fills in `input` on success.
Status decodeInput(scan::Source& source, std::string name, const CollectRequest& request, scan::CodePointCounts& counts,
                   scan::InputSource& input, const CollectHooks& hooks) {
    input.name = std::move(name);
    std::uint64_t n = 0;
    pipeline::Whereabouts where;
    scan::CodePointSequence& seq = input.sequence;
    if (measure::Measures* const measures = request.measures; measures != nullptr) {
        parallel::Tally tally(counts, request.keepSequences ? &seq : nullptr,
                              [&where](CodePoint c, std::uint64_t index) { where.note(c, index); });
        MeasuredTally sink(tally, *measures);
        scan::ReadResult result = scan::readInput(source, input.name, request.encoding, sink);
        sink.flush();
        tally.flush();
        n = tally.decoded();
        // Ends the input for the measures either way; a failed input's are dropped.
        measure::MeasureResult m = measures->finishInput(input.name, source.bytesRead());
        if (result.status) input.measures = std::move(m);
        return finishInput(result, n, where, input, request, hooks);
    }
    // One decoder instance per choice, so that keeping the sequence costs
    // nothing when not asked for.
    auto decode = [&]<bool kKeep>(std::bool_constant<kKeep>) {
        return scan::readInput(source, input.name, request.encoding, [&](CodePoint c) -> Status {
            counts.add(c);
            if constexpr (kKeep) seq.push(c);
            if (c < 0x0E) [[unlikely]]
                where.note(c, n);
            ++n;
            return {};
        });
    };
    scan::ReadResult result = request.keepSequences ? decode(std::true_type{}) : decode(std::false_type{});
    return finishInput(result, n, where, input, request, hooks);
}

// Opens and decodes one named input ("-" for standard input).
Status readNamed(const std::string& name, const CollectRequest& request, scan::CodePointCounts& counts,
                 scan::InputSource& input, const CollectHooks& hooks) {
    if (hooks.started) hooks.started(name);
    if (name == "-") {
        scan::Source source(request.stdinFd, "/dev/stdin");
        return decodeInput(source, "-", request, counts, input, hooks);
    }
    Result<int> opened = pipeline::openInput(name);
    if (!opened) return std::unexpected(std::move(opened.error()));
    FileDescriptor fd(*opened);
    if (request.measures != nullptr && request.jobs <= 1) {
        scan::Source source(fd.get(), name);
        return decodeInput(source, name, request, counts, input, hooks);
    }
    return decodeSplit(fd.get(), name, request, counts, input, hooks);
}

// Inputs read ahead of their turn on other threads, each into counts of its
// own, with what it would have told the hooks kept to be told at its turn.
// Only regular files small enough to be read on one thread are read ahead:
// standard input, pipes, devices and large files (which take every thread
// themselves) are read at their turn, as one reader would.
struct ReadAhead {
    bool deferred = false;
    Status status;
    scan::InputSource input;
    std::unique_ptr<scan::CodePointCounts> counts;
    std::unique_ptr<measure::Measures> measures;
    bool started = false;
    pipeline::Diagnostics told;
};

// Whether `name` is a regular file below the size a file is split at.
bool readableAhead(const std::string& name) {
    struct stat st {};
    return name != "-" && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_size) < 2 * parallel::Split{}.minChunk;
}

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

void readAhead(const std::string& name, const CollectRequest& request, CountsPool& pool, ReadAhead& r) {
    if (!readableAhead(name)) {
        r.deferred = true;
        return;
    }
    // The request for this input alone (not the list of names).
    CollectRequest one;
    one.stdinFd = request.stdinFd;
    one.encoding = request.encoding;
    one.keepSequences = request.keepSequences;
    one.jobs = 1;
    if (request.measures != nullptr) {
        r.measures = std::make_unique<measure::Measures>();
        one.measures = r.measures.get();
    }
    CollectHooks keep;
    keep.started = [&r](std::string_view) { r.started = true; };
    keep.told = [&r](const pipeline::Diagnostic& d) { r.told.push_back(d); };
    r.counts = pool.get();
    r.status = readNamed(name, one, *r.counts, r.input, keep);
}

}  // namespace

CollectOutcome collect(const CollectRequest& request, scan::RunInputs& out, const CollectHooks& hooks) {
    out.sequencesKept = request.keepSequences;
    if (request.measures != nullptr) out.measures.emplace();
    if (request.noInputs) return {};
    static const std::vector<std::string> kStdinOnly{"-"};
    const std::vector<std::string>& names = request.names.empty() ? kStdinOnly : request.names;

    // An input that may yet be left out, or that is reported on its own, is
    // counted apart and added to the run's counts once it is read in full.
    const bool apart = request.keepGoing || request.perInput;
    std::unique_ptr<scan::CodePointCounts> own;
    if (apart) own = std::make_unique<scan::CodePointCounts>();

    CollectOutcome outcome;
    // Takes input k's outcome in input order: false ends collection. An input
    // read ahead brings counts of its own, else `counts` holds what it added.
    const auto take = [&](Status s, scan::InputSource& input, scan::CodePointCounts* counts) {
        if (!s) {
            if (!request.keepGoing) {
                outcome.status = std::move(s);
                return false;
            }
            ++outcome.failures;
            if (hooks.failed) hooks.failed(s.error());
            if (own) own->clear();
            return true;
        }
        if (apart || counts != nullptr) {
            const scan::CodePointCounts& its = counts != nullptr ? *counts : *own;
            if (request.perInput && hooks.inputDone) {
                if (Status done = hooks.inputDone(input, its); !done) {
                    outcome.status = std::move(done);
                    return false;
                }
            }
            out.counts.addAll(its);
            if (own) own->clear();
        }
        if (input.measures) out.measures->merge(*input.measures);
        out.sources.push_back(std::move(input));
        return true;
    };
    const auto readHere = [&](const std::string& name) {
        scan::InputSource input;
        Status s = readNamed(name, request, apart ? *own : out.counts, input, hooks);
        return take(std::move(s), input, nullptr);
    };

    if (request.jobs <= 1 || names.size() < 2) {
        for (const std::string& name : names) {
            if (!readHere(name)) break;
        }
        return outcome;
    }
    // Several inputs: the small files among them are read ahead on the
    // run's threads, and everything is taken in input order.
    std::vector<std::unique_ptr<ReadAhead>> ahead(names.size());
    CountsPool pool;
    parallel::runInOrder(
        names.size(), request.jobs, 2 * std::size_t{request.jobs},
        [&](std::size_t k) {
            auto r = std::make_unique<ReadAhead>();
            readAhead(names[k], request, pool, *r);
            ahead[k] = std::move(r);
        },
        [&](std::size_t k) {
            std::unique_ptr<ReadAhead> r = std::move(ahead[k]);
            if (r->deferred) return readHere(names[k]);
            if (r->started && hooks.started) hooks.started(names[k]);
            if (hooks.told) {
                for (const pipeline::Diagnostic& d : r->told) hooks.told(d);
            }
            const bool more = take(std::move(r->status), r->input, r->counts.get());
            pool.put(std::move(r->counts));
            return more;
        });
    return outcome;
}

}  // namespace tallix::app
