// Throughput of the UTF-8 decoder alone, from memory through a Source.
//
// The corpora are files made by the shared corpus script, e.g.
//   python3 mkcorpus.py 64 /tmp/ascii.txt --mix ascii
//   python3 mkcorpus.py 64 /tmp/mixed.txt --mix mixed
//   TALLIX_BENCH_ASCII=/tmp/ascii.txt TALLIX_BENCH_MIXED=/tmp/mixed.txt bench_decode
// A benchmark whose corpus is not given is skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "scan/decode.hpp"

namespace {

using tallix::CodePoint;
using tallix::Status;
using tallix::scan::Source;

// The corpus named by an environment variable, read once; empty when unset
// or unreadable.
const std::string& corpus(const char* variable) {
    static std::map<std::string, std::string> loaded;
    auto [it, fresh] = loaded.try_emplace(variable);
    if (fresh) {
        if (const char* path = std::getenv(variable)) {
            std::ifstream in(path, std::ios::binary);
            it->second.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return it->second;
}

// Reads from memory in blocks as large as the source asks for, as a file would.
Source::ReadFn memoryReads(const std::string& bytes) {
    return [&bytes, pos = std::size_t{0}](void* buf, std::size_t n) mutable -> ssize_t {
        const std::size_t k = std::min(n, bytes.size() - pos);
        std::memcpy(buf, bytes.data() + pos, k);
        pos += k;
        return static_cast<ssize_t>(k);
    };
}

// Counts code points: the decoder's cost alone.
struct CountSink {
    std::int64_t count = 0;
    void operator()(CodePoint) { ++count; }
};

// Also sums them, so that every value is read.
struct SumSink {
    std::int64_t count = 0, sum = 0;
    void operator()(CodePoint c) {
        ++count;
        sum += c;
    }
};

// Counts through the Status-answering form that callers may use.
struct StatusSink {
    std::int64_t count = 0;
    Status operator()(CodePoint) {
        ++count;
        return {};
    }
};

template <class Sink, bool Scalar = false>
void decodeUtf8(benchmark::State& state, const char* variable) {
    const std::string& bytes = corpus(variable);
    if (bytes.empty()) {
        state.SkipWithError((std::string("no corpus: set ") + variable + " to a file made by mkcorpus.py").c_str());
        return;
    }
    std::int64_t count = 0;
    for (auto _ : state) {
        Source src(memoryReads(bytes), "corpus");
        Sink sink;
        const Status s = Scalar ? tallix::scan::readUtf8Scalar(src, "corpus", 0, sink)
                                : tallix::scan::readUtf8(src, "corpus", 0, sink);
        if (!s) state.SkipWithError(s.error().text().c_str());
        benchmark::DoNotOptimize(sink);
        count = sink.count;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["code_points"] = static_cast<double>(count);
}

void registerAll() {
    const struct {
        const char* name;
        void (*run)(benchmark::State&, const char*);
    } kinds[] = {
        {"count", decodeUtf8<CountSink>},
        {"count_scalar", decodeUtf8<CountSink, true>},
        {"sum", decodeUtf8<SumSink>},
        {"status", decodeUtf8<StatusSink>},
    };
    for (const char* corpusName : {"ascii", "mixed"}) {
        const char* variable = std::string_view(corpusName) == "ascii" ? "TALLIX_BENCH_ASCII" : "TALLIX_BENCH_MIXED";
        for (const auto& kind : kinds) {
            benchmark::RegisterBenchmark((std::string("decodeUtf8/") + corpusName + "/" + kind.name).c_str(), kind.run,
                                         variable)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
