/*
 * Holds findings in arrival order, first in a vector, then as records in a temporary file, until
 * replay passes them to another sink or clear drops them. The first file failure is kept in
 * error_: from then on finding drops what memory has no room for, and replay reports the failure
 * once the sink has been served. replay ends with clear, so the object is ready for another input
 * and keeps its open file.
 */
#include "check/held.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tallix::check {
namespace {

// A finding's bytes in the temporary file: its fixed fields as they are in
// memory (the skeleton as a pointer into the program's own tables: the file
// is read back by the same process), then its two texts. One write and two
// reads a finding, through a large buffer.
struct Fixed {
    CodePoint cp;
    Class cls;
    Reason reason;
    const char* skeleton;
    std::size_t skeletonSize;
    Position pos;
    std::uint64_t lineHash;
    std::size_t contextSize;
    std::size_t padSize;
};

constexpr std::size_t kSpillBuffer = std::size_t{1} << 16;

}  // namespace

HeldFindings::~HeldFindings() {
    if (spill_ != nullptr) std::fclose(spill_);
}

void HeldFindings::finding(const Finding& f) {
    if (memory_.size() < kInMemory) {
        memory_.push_back(f);
        return;
    }
    // Memory stays full once it has filled, so later findings go to the file alone and memory
    // first, file second is the order they came in.
    if (!error_.empty()) return;
    if (spill_ == nullptr) {
        if ((spill_ = std::tmpfile()) == nullptr) {
            error_ = std::string("temporary file for held findings: ") + std::strerror(errno);
            return;
        }
        std::setvbuf(spill_, nullptr, _IOFBF, kSpillBuffer);
    }
    Fixed fixed;
    std::memset(static_cast<void*>(&fixed), 0, sizeof fixed);  // no stray bytes in the padding
    fixed.cp = f.cp;
    fixed.cls = f.cls;
    fixed.reason = f.reason;
    fixed.skeleton = f.skeleton.data();
    fixed.skeletonSize = f.skeleton.size();
    fixed.pos = f.pos;
    fixed.lineHash = f.lineHash;
    fixed.contextSize = f.context.size();
    fixed.padSize = f.caretPad.size();
    record_.assign(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    record_ += f.context;
    record_ += f.caretPad;
    if (std::fwrite(record_.data(), 1, record_.size(), spill_) != record_.size()) {
        error_ = std::string("temporary file for held findings: write: ") + std::strerror(errno);
        return;
    }
    ++spilled_;
}

Status HeldFindings::replay(FindingSink& to) {
    for (const Finding& f : memory_) to.finding(f);
    if (spilled_ > 0 && error_.empty()) {
        // Writes may still sit in the stdio buffer, so a full disk can first show at this flush. A
        // stream must also be flushed or repositioned between writing and reading.
        if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) {
            error_ = std::string("temporary file for held findings: ") + std::strerror(errno);
        }
        // One Finding is refilled for each record, so the sink must copy what it wants to keep
        // past the call.
        Finding f;
        for (std::uint64_t i = 0; i < spilled_ && error_.empty(); ++i) {
            Fixed fixed;
            if (std::fread(&fixed, sizeof fixed, 1, spill_) != 1) {
                error_ = "temporary file for held findings: read failed";
                break;
            }
            record_.resize(fixed.contextSize + fixed.padSize);
            if (!record_.empty() && std::fread(record_.data(), 1, record_.size(), spill_) != record_.size()) {
                error_ = "temporary file for held findings: read failed";
                break;
            }
            f.cp = fixed.cp;
            f.cls = fixed.cls;
            f.reason = fixed.reason;
            f.skeleton = std::string_view(fixed.skeleton, fixed.skeletonSize);
            f.pos = fixed.pos;
            f.lineHash = fixed.lineHash;
            // The two texts were written back to back: with contextSize 40 and padSize 5, the
            // first 40 bytes are the context and the last 5 the pad.
            f.context.assign(record_, 0, fixed.contextSize);
            f.caretPad.assign(record_, fixed.contextSize);
            to.finding(f);
        }
    }
    Status s;
    if (!error_.empty()) s = fail(error_);
    clear();
    return s;
}

void HeldFindings::clear() {
    memory_.clear();
    // The file is rewound but not cut: new records overwrite the old ones, and spilled_ keeps
    // replay from reading old bytes behind them.
    if (spill_ != nullptr) std::fseek(spill_, 0, SEEK_SET);
    spilled_ = 0;
    error_.clear();
}

}  // namespace tallix::check
