// Normalization quick checks: for each of NFC, NFD, NFKC and NFKD, whether
// a code point can occur in text normalized to that form: "Y" (yes), "N"
// (no) or "M" (maybe). No normalization is performed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd::norm {

// Form numbers of quickCheck.
inline constexpr int kNfc = 0;
inline constexpr int kNfd = 1;
inline constexpr int kNfkc = 2;
inline constexpr int kNfkd = 3;

// The quick-check value of c in form 0 (NFC), 1 (NFD), 2 (NFKC) or 3
// (NFKD). Not found for any other form number and for values outside
// 0..0x10FFFF; every other code point is found.
Lookup quickCheck(int form, CodePoint c);

// The four values of c at once; found exactly when c is in 0..0x10FFFF
// (the texts are then "Y", "N" or "M", else empty).
struct QuickChecks {
    std::string_view nfc;
    std::string_view nfd;
    std::string_view nfkc;
    std::string_view nfkd;
    bool found;
};
QuickChecks all(CodePoint c);

// Which forms met a "no" or a "maybe" over many code points.
class Summary {
public:
    // Adds c; values outside 0..0x10FFFF change nothing. The weight n (how
    // often c occurred) does not change the verdicts; below 1 it adds nothing.
    void observe(CodePoint c, std::int64_t n = 1);

    // The one-line verdict: empty when nothing was observed; "all" when the
    // text is in all four forms; else the forms it is known to be in, joined
    // by ", " in the order NFC, NFD, NFKC, NFKD; with none, "maybe" if some
    // form met only maybes, else "no".
    std::string label() const;

    // "nfc", "nfd", "nfkc", "nfkd" to "yes", "maybe" or "no"; no map when
    // nothing was observed.
    std::optional<std::map<std::string, std::string>> map() const;

private:
    bool seen_ = false;
    bool no_[4] = {};
    bool maybe_[4] = {};
};

}  // namespace tallix::ucd::norm
