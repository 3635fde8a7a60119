// The filters: for any text (code points made from the input, three bytes
// each, after one byte of settings), each normalization form through the
// streaming filter is the text normalized at once, however it is cut into
// runs; normalizing twice changes nothing (nfc(nfc(x)) == nfc(x) for all
// four forms); nfc(nfd(x)) == nfc(x); and stripping leaves exactly the
// characters the check does not report in the stripped classes, and (but
// for confusable) nothing the check of what is left reports in them.
//
// Input layout: one byte of settings (the run length, the stripped
// classes), then the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "filter/properties.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallix;
    if (size < 1) return 0;
    const std::uint8_t settings = data[0];
    const std::size_t step = 1 + (settings & 15u);
    const check::ClassSet choices[] = {
        check::kDefaultClasses, check::bit(check::Class::Invisible),
        check::bit(check::Class::Bidi) | check::bit(check::Class::Invisible),
        static_cast<check::ClassSet>(check::kAllClasses & ~check::bit(check::Class::Nfc))};
    const check::ClassSet strip = choices[(settings >> 4) & 3u];
    const filter::testing::Text x = filter::testing::textFrom(data + 1, size - 1);
    const std::string failed = filter::testing::failedProperty(x, strip, step);
    if (!failed.empty()) {
        std::fprintf(stderr, "filter: %s\n", failed.c_str());
        std::abort();
    }
    return 0;
}
