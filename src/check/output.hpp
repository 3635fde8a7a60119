// The three forms of the check's findings: compiler-style text for people,
// one JSON document for scripts, and SARIF 2.1.0 for code-scanning uploads.
// Each is written as the findings come, so memory does not grow with them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/checker.hpp"
#include "text/writer.hpp"

namespace tallix::check {

class Output : public FindingSink {
public:
    // The input the next findings belong to, as given ("-" for standard input).
    virtual void input(std::string_view name) = 0;
    // An input left out as not text, and why ("NUL at byte 812").
    virtual void skipped(std::string_view name, std::string_view reason) = 0;
    // An input that could not be opened, read or decoded, and the error as
    // the log tells it. Only SARIF records it (the log says it for the
    // others).
    virtual void failed(std::string_view name, std::string_view error) {
        (void)name;
        (void)error;
    }
    // Closes the document: the counts per class and the number of inputs.
    virtual void finish(const std::array<std::uint64_t, kClassCount>& counts, ClassSet classes,
                        std::uint64_t files) = 0;
};

enum class Form : std::uint8_t { Text, Json, Sarif };

struct OutputConfig {
    Form form = Form::Text;
    bool color = false;            // text only
    std::string_view toolVersion;  // SARIF only
    ClassSet classes = 0;          // SARIF only: nfc has a rule when asked for
    bool lineHashes = false;       // JSON and SARIF: each finding's Finding::lineHash, for a later baseline
};

std::unique_ptr<Output> makeOutput(text::Writer& out, const OutputConfig& config);

// The character's name, or "<unassigned>", "<private-use>",
// "<noncharacter>", "<surrogate>" when it has none.
std::string characterName(CodePoint c);

// "U+202E".
std::string codePointLabel(CodePoint c);

// The key of the line hash among a SARIF result's partialFingerprints.
inline constexpr std::string_view kLineHashKey = "lineHash/v1";

// A line hash as written: sixteen lowercase hexadecimal digits.
std::string lineHashText(std::uint64_t hash);

// The name as a URI reference for SARIF: a relative reference for a
// relative path, a file URI for an absolute one; bytes outside the
// unreserved set and '/' percent-encoded.
std::string artifactUri(std::string_view name);

}  // namespace tallix::check
