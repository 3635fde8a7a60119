// The bulk kernels at every level this machine runs (the portable ones
// always among them), against the reference: what they decode is exactly
// the reference's code points, and UTF-8 stops early only at a block where
// the input turns ill-formed; validating UTF-8 alone takes the same, and
// the validator of whole streams says well-formed exactly when the
// reference decodes all, however the stream is cut.
#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/kernels.hpp"
#include "scan/random_input.hpp"
#include "scan/reference.hpp"
#include "scan/utf8_bulk.hpp"
#include "scan/utf8_valid.hpp"
#include "scan/wide_bulk.hpp"
#include "support/levels.hpp"

namespace tallix::scan::detail {
namespace {

std::size_t utf8Length(CodePoint c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void checkKernel(const std::string& bytes) {
    const reference::Decoded want = reference::decode("UTF-8", "in", bytes, 0);
    std::vector<CodePoint> out(bytes.size() + kBulkBlock);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const Bulk got = decodeBulk(p, bytes.size(), out.data());

    ASSERT_LE(got.count, want.codePoints.size());
    std::size_t length = 0;
    for (std::size_t k = 0; k < got.count; ++k) {
        ASSERT_EQ(out[k], want.codePoints[k]) << "code point " << k;
        length += utf8Length(want.codePoints[k]);
    }
    ASSERT_EQ(got.bytes, length);
    ASSERT_GE(bytes.size() - got.bytes, got.stuck ? kBulkView : 0);
    if (!got.stuck) {
        ASSERT_LT(bytes.size() - got.bytes, kBulkView);
        return;
    }
    // Stuck: a sequence starting in the next block is ill-formed.
    ASSERT_GE(want.errorAt, static_cast<std::int64_t>(got.bytes)) << "stuck on well-formed text";
    ASSERT_LT(static_cast<std::size_t>(want.errorAt), got.bytes + kBulkBlock);
}

// Validation alone takes whole sequences of the reference's code points,
// counted, and stops where decoding could not go on.
void checkValidation(const std::string& bytes) {
    const reference::Decoded want = reference::decode("UTF-8", "in", bytes, 0);
    const Bulk got = validateBulk(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    ASSERT_LE(got.count, want.codePoints.size());
    std::size_t length = 0;
    for (std::size_t k = 0; k < got.count; ++k) length += utf8Length(want.codePoints[k]);
    ASSERT_EQ(got.bytes, length) << "validated";
    if (!got.stuck) {
        ASSERT_LT(bytes.size() - got.bytes, kBulkView) << "validated";
        return;
    }
    ASSERT_GE(want.errorAt, static_cast<std::int64_t>(got.bytes)) << "validation stuck on well-formed text";
    ASSERT_LT(static_cast<std::size_t>(want.errorAt), got.bytes + kBulkBlock);
}

// The stream validator over `bytes` whole, and cut at up to three places
// drawn from `rng` (inside sequences too).
void checkStream(const std::string& bytes, std::mt19937& rng) {
    const bool want = reference::decode("UTF-8", "in", bytes, 0).error.empty();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (int cuts = 0; cuts <= 3; ++cuts) {
        std::vector<std::size_t> at{0, bytes.size()};
        for (int k = 0; k < cuts; ++k) at.push_back(rng() % (bytes.size() + 1));
        std::sort(at.begin(), at.end());
        Utf8Validator validator;
        bool going = true;
        for (std::size_t k = 0; k + 1 < at.size(); ++k) going = validator.feed(p + at[k], at[k + 1] - at[k]) && going;
        ASSERT_EQ(validator.finish(), want) << cuts << " cuts";
        // Once ill-formed, it says so as it goes, unless only the end is missing.
        if (!going) {
            ASSERT_FALSE(want);
        }
    }
}

class BulkKernels : public tallix::testing::EachLevel {};

TEST_P(BulkKernels, AgainstReference) {
    std::mt19937 rng(99);
    for (int iter = 0; iter < 30000; ++iter) {
        std::string bytes;
        // Long stretches, so that the bulk path has work before any stop.
        for (int part = static_cast<int>(rng() % 6); part >= 0; --part) {
            bytes += testing::randomInput(rng, "UTF-8", rng() % 2 == 0);
            if (rng() % 2) bytes += std::string(rng() % 40, 'a');
        }
        SCOPED_TRACE("iteration " + std::to_string(iter));
        checkKernel(bytes);
        checkValidation(bytes);
        checkStream(bytes, rng);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Blocks that look like the fast cases but must not be taken.
TEST_P(BulkKernels, RefusesLookalikes) {
    std::mt19937 rng(5);
    const std::string pad(40, 'a');
    const std::vector<std::string> traps{
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\x80",
        "\xC3",
        "\xE2\x82",
        "\xC3\xA9\xA9",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF8",
        "\xFF",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF0\x9F\x98",
        "\xF0\x9F\x98\x80\x80",
    };
    for (const std::string& trap : traps) {
        for (std::size_t at = 0; at < 36; ++at) {
            SCOPED_TRACE("at " + std::to_string(at) + ": " + ::testing::PrintToString(trap));
            for (const std::string& text :
                 {std::string(at, 'x') + "\xC3\xA9" + trap + "\xE2\x82\xAC" + pad, std::string(at, 'x') + trap + pad,
                  std::string(at, 'x') + "\xF0\x9F\x98\x80\xE4\xB8\x80" + trap + pad + pad}) {
                checkKernel(text);
                checkValidation(text);
                checkStream(text, rng);
                // Right after an all-ASCII block of the stream validator, and
                // at the very end.
                checkStream(std::string(64, 'x') + text, rng);
                checkStream(std::string(at, 'x') + "\xC3\xA9" + trap, rng);
            }
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// The decoders' families are enrolled, each with its portable kernel.
TEST(BulkFamilies, PortableAlwaysThere) {
    for (const std::string_view name : {"utf8-bulk", "utf8-validate", "utf8-check", "utf16-bulk", "utf32-bulk"}) {
        int found = 0;
        for (const cpu::FamilyBase* family : cpu::families()) {
            if (family->name() != name) continue;
            ++found;
            EXPECT_TRUE(family->has(cpu::Level::Portable)) << name;
        }
        EXPECT_EQ(found, 1) << name;
    }
}

// The UTF-16 and UTF-32 kernels with the whole input in view take exactly
// the code points the reference decodes before its error, if any.
TEST_P(BulkKernels, WideAgainstReference) {
    struct Case {
        const char* label;
        WideDecode decode;
        bool big;
    };
    const Case cases[] = {
        {"UTF-16LE", decodeBulk16, false},
        {"UTF-16BE", decodeBulk16, true},
        {"UTF-32LE", decodeBulk32, false},
        {"UTF-32BE", decodeBulk32, true},
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        const std::size_t unit = c.label[4] == '1' ? 2 : 4;
        SCOPED_TRACE(c.label);
        for (int iter = 0; iter < 20000; ++iter) {
            std::string bytes = testing::randomInput(rng, c.label);
            if (rng() % 2) bytes = testing::randomInput(rng, c.label, false) + bytes;
            const reference::Decoded want = reference::decode(c.label, "in", bytes, 0);
            std::vector<CodePoint> out(bytes.size() / 2 + 1);
            const WideBulk got =
                c.decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), c.big, out.data());
            out.resize(got.count);
            std::size_t length = 0;
            for (const CodePoint cp : want.codePoints) length += cp >= 0x10000 && unit == 2 ? 4 : unit;
            SCOPED_TRACE("iteration " + std::to_string(iter));
            ASSERT_EQ(out, want.codePoints);
            ASSERT_EQ(got.bytes, length);
        }
    }
}

TALLIX_EACH_LEVEL(BulkKernels);

}  // namespace
}  // namespace tallix::scan::detail
