// The findings of an earlier check (its --json or --sarif output), that a
// run with a baseline leaves out: a finding is known when the baseline holds
// one of the same file, code point and class, and the same line hash when
// the baseline's finding carries one, so that findings keep being known
// when their lines move. Each finding of the baseline covers one finding.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/code_point.hpp"
#include "base/error.hpp"
#include "check/finding.hpp"

namespace tallix::check {

class Baseline {
public:
    // Reads a check's JSON or SARIF output; the error says what is wrong
    // and where.
    static Result<Baseline> parse(std::string_view document);

    // Whether `f`, found in the input `name` (as given), is one of the
    // baseline's findings not yet matched; if so it is matched now.
    bool take(std::string_view name, const Finding& f);

    // The findings read.
    std::uint64_t size() const { return size_; }
    bool sarif() const { return sarif_; }

private:
    // The findings of one file, code point and class: how many by line
    // hash, and how many without one (which match any line).
    struct Slot {
        std::map<std::uint64_t, std::uint64_t> byLine;
        std::uint64_t anyLine = 0;
    };
    struct Key {
        std::string file;
        CodePoint cp;
        std::uint8_t cls;
    };
    struct KeyView {
        std::string_view file;
        CodePoint cp;
        std::uint8_t cls;
    };
    // Keys in order of file, code point and class; looked up by view.
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            const std::string_view fa = a.file;
            const std::string_view fb = b.file;
            if (fa != fb) return fa < fb;
            if (a.cp != b.cp) return a.cp < b.cp;
            return a.cls < b.cls;
        }
    };

    void add(std::string file, CodePoint cp, Class cls, const std::uint64_t* lineHash);

    bool sarif_ = false;  // files are named by their SARIF URIs
    std::map<Key, Slot, KeyLess> slots_;
    std::uint64_t size_ = 0;
};

}  // namespace tallix::check
