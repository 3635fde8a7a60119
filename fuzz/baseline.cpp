// The baseline reader on random documents, and on the check's own outputs.
// It must never crash; a document it reads must cover no finding it does not
// hold. Then findings made from the input are written as the check writes
// them (JSON or SARIF, with or without line hashes) and read back as a
// baseline: every finding written must be covered exactly once, and nothing
// more.
//
// Input layout: one byte choosing the form, then the bytes, read whole as a
// document and, in groups of eight, as findings (file, code point, class,
// line hash).
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/baseline.hpp"
#include "check/classes.hpp"
#include "check/finding.hpp"
#include "check/output.hpp"
#include "text/writer.hpp"

namespace {

using namespace tallix;

[[noreturn]] void finding(const char* what, std::string_view document) {
    std::fprintf(stderr, "baseline: %s\ndocument: %.*s\n", what, static_cast<int>(document.size()), document.data());
    std::abort();
}

struct Made {
    std::string file;
    check::Finding f;
};

// What the check writes for `made`, in `form`, through a temporary file.
std::string written(const std::vector<Made>& made, check::Form form, bool lineHashes) {
    std::FILE* tmp = std::tmpfile();
    if (tmp == nullptr) std::abort();
    {
        text::Writer out(fileno(tmp), "tmp");
        check::OutputConfig config;
        config.form = form;
        config.toolVersion = "0";
        config.classes = check::kDefaultClasses;
        config.lineHashes = lineHashes;
        const std::unique_ptr<check::Output> output = check::makeOutput(out, config);
        std::array<std::uint64_t, check::kClassCount> counts{};
        std::string last;
        for (const Made& m : made) {
            if (m.file != last) output->input(m.file);
            last = m.file;
            output->finding(m.f);
            ++counts[static_cast<std::size_t>(m.f.cls)];
        }
        output->finish(counts, check::kDefaultClasses, made.size());
        if (!out.flush()) std::abort();
    }
    std::string text;
    std::rewind(tmp);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, n);
    std::fclose(tmp);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Any document: read or refused, never a crash; one read covers at most
    // its findings.
    if (Result<check::Baseline> read = check::Baseline::parse(bytes)) {
        check::Finding f;
        std::uint64_t taken = 0;
        for (std::uint64_t i = 0; i <= read->size() && i < 64; ++i) taken += read->take("a", f) ? 1 : 0;
        if (taken > read->size()) finding("covered more than it holds", bytes);
    }

    // Findings made from the bytes, written and read back.
    static const char* const kFiles[] = {"a.c", "b c.txt", "/abs/x", "d\xC3\xA9.md"};
    std::vector<Made> made;
    for (std::size_t i = 0; i + 8 <= bytes.size() && made.size() < 256; i += 8) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        Made m;
        m.file = kFiles[b(0) & 3];
        m.f.cp = static_cast<CodePoint>(((b(1) << 16) | (b(2) << 8) | b(3)) % 0x110000);
        m.f.cls = static_cast<check::Class>(b(4) % check::kClassCount);
        // Few distinct hashes, so that equal findings meet.
        m.f.lineHash = check::lineHash(std::string_view(bytes).substr(i + 5, b(5) & 1));
        made.push_back(std::move(m));
    }
    const auto form = (data[0] & 1) != 0 ? check::Form::Sarif : check::Form::Json;
    const bool lineHashes = (data[0] & 2) != 0;
    const std::string document = written(made, form, lineHashes);
    Result<check::Baseline> back = check::Baseline::parse(document);
    if (!back) finding(("its own output refused: " + back.error().text()).c_str(), document);
    if (back->size() != made.size()) finding("not every finding read back", document);
    for (const Made& m : made) {
        if (!back->take(m.file, m.f)) finding("a finding written is not covered", document);
    }
    for (const Made& m : made) {
        if (back->take(m.file, m.f)) finding("a finding is covered twice", document);
    }
    return 0;
}
