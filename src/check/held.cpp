#include "check/held.hpp"

#include <cerrno>
#include <cstring>

namespace tallix::check {
namespace {

// A finding's bytes in the temporary file: its fields as they are in
// memory, one after the other (the skeleton as a pointer into the
// program's own tables: the file is read back by the same process), then
// its two texts.
template <class T>
void append(std::string& record, const T& v) {
    record.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
bool take(std::FILE* f, T& v) {
    return std::fread(&v, sizeof v, 1, f) == 1;
}

bool takeText(std::FILE* f, std::string& s) {
    std::size_t n = 0;
    if (!take(f, n)) return false;
    s.resize(n);
    return n == 0 || std::fread(s.data(), 1, n, f) == n;
}

}  // namespace

HeldFindings::~HeldFindings() {
    if (spill_ != nullptr) std::fclose(spill_);
}

void HeldFindings::finding(const Finding& f) {
    if (memory_.size() < kInMemory) {
        memory_.push_back(f);
        return;
    }
    if (!error_.empty()) return;
    if (spill_ == nullptr && (spill_ = std::tmpfile()) == nullptr) {
        error_ = std::string("temporary file for held findings: ") + std::strerror(errno);
        return;
    }
    std::string record;
    append(record, f.cp);
    append(record, f.cls);
    append(record, f.reason);
    append(record, f.skeleton.data());
    append(record, f.skeleton.size());
    append(record, f.pos.line);
    append(record, f.pos.column);
    append(record, f.pos.byte);
    append(record, f.pos.index);
    append(record, f.lineHash);
    append(record, f.context.size());
    record += f.context;
    append(record, f.caretPad.size());
    record += f.caretPad;
    if (std::fwrite(record.data(), 1, record.size(), spill_) != record.size()) {
        error_ = std::string("temporary file for held findings: write: ") + std::strerror(errno);
        return;
    }
    ++spilled_;
}

Status HeldFindings::replay(FindingSink& to) {
    for (const Finding& f : memory_) to.finding(f);
    if (spilled_ > 0 && error_.empty()) {
        if (std::fflush(spill_) != 0 || std::fseek(spill_, 0, SEEK_SET) != 0) {
            error_ = std::string("temporary file for held findings: ") + std::strerror(errno);
        }
        Finding f;
        for (std::uint64_t i = 0; i < spilled_ && error_.empty(); ++i) {
            const char* skeleton = nullptr;
            std::size_t skeletonSize = 0;
            if (!take(spill_, f.cp) || !take(spill_, f.cls) || !take(spill_, f.reason) || !take(spill_, skeleton) ||
                !take(spill_, skeletonSize) || !take(spill_, f.pos.line) || !take(spill_, f.pos.column) ||
                !take(spill_, f.pos.byte) || !take(spill_, f.pos.index) || !take(spill_, f.lineHash) ||
                !takeText(spill_, f.context) || !takeText(spill_, f.caretPad)) {
                error_ = "temporary file for held findings: read failed";
                break;
            }
            f.skeleton = std::string_view(skeleton, skeletonSize);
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
    if (spill_ != nullptr) std::fseek(spill_, 0, SEEK_SET);
    spilled_ = 0;
    error_.clear();
}

}  // namespace tallix::check
