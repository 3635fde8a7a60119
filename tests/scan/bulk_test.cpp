// Every bulk UTF-8 kernel this machine runs (the portable one always among
// them), against the reference: what it decodes is exactly the reference's
// code points, and it stops early only at a block where the input turns
// ill-formed.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/random_input.hpp"
#include "scan/reference.hpp"
#include "scan/utf8_bulk.hpp"
#include "scan/wide_bulk.hpp"

namespace tallix::scan::detail {
namespace {

std::size_t utf8Length(CodePoint c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void checkKernel(const BulkKernel& kernel, const std::string& bytes) {
    const reference::Decoded want = reference::decode("UTF-8", "in", bytes, 0);
    std::vector<CodePoint> out(bytes.size() + kBulkBlock);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const Bulk got = kernel.decode(p, bytes.size(), out.data());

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

TEST(BulkKernels, AgainstReference) {
    std::mt19937 rng(99);
    for (const BulkKernel& kernel : bulkKernels()) {
        SCOPED_TRACE(kernel.name);
        for (int iter = 0; iter < 30000; ++iter) {
            std::string bytes;
            // Long stretches, so that the bulk path has work before any stop.
            for (int part = static_cast<int>(rng() % 6); part >= 0; --part) {
                bytes += testing::randomInput(rng, "UTF-8", rng() % 2 == 0);
                if (rng() % 2) bytes += std::string(rng() % 40, 'a');
            }
            SCOPED_TRACE("iteration " + std::to_string(iter));
            checkKernel(kernel, bytes);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// Blocks that look like the fast cases but must not be taken.
TEST(BulkKernels, RefusesLookalikes) {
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
    for (const BulkKernel& kernel : bulkKernels()) {
        for (const std::string& trap : traps) {
            for (std::size_t at = 0; at < 36; ++at) {
                SCOPED_TRACE(std::string(kernel.name) + " at " + std::to_string(at) + ": " +
                             ::testing::PrintToString(trap));
                checkKernel(kernel, std::string(at, 'x') + "\xC3\xA9" + trap + "\xE2\x82\xAC" + pad);
                checkKernel(kernel, std::string(at, 'x') + trap + pad);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

TEST(BulkKernels, PortableAlwaysThere) {
    for (const auto kernels : {bulkKernels().back().name, utf16Kernels().back().name, utf32Kernels().back().name}) {
        EXPECT_STREQ(kernels, "portable");
    }
}

// The UTF-16 and UTF-32 kernels with the whole input in view take exactly
// the code points the reference decodes before its error, if any.
TEST(BulkKernels, WideAgainstReference) {
    struct Case {
        const char* label;
        std::span<const WideKernel> kernels;
        bool big;
    };
    const Case cases[] = {
        {"UTF-16LE", utf16Kernels(), false},
        {"UTF-16BE", utf16Kernels(), true},
        {"UTF-32LE", utf32Kernels(), false},
        {"UTF-32BE", utf32Kernels(), true},
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        const std::size_t unit = c.label[4] == '1' ? 2 : 4;
        for (const WideKernel& kernel : c.kernels) {
            SCOPED_TRACE(std::string(c.label) + " " + kernel.name);
            for (int iter = 0; iter < 20000; ++iter) {
                std::string bytes = testing::randomInput(rng, c.label);
                if (rng() % 2) bytes = testing::randomInput(rng, c.label, false) + bytes;
                const reference::Decoded want = reference::decode(c.label, "in", bytes, 0);
                std::vector<CodePoint> out(bytes.size() / 2 + 1);
                const WideBulk got = kernel.decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                                   c.big, out.data());
                out.resize(got.count);
                std::size_t length = 0;
                for (const CodePoint cp : want.codePoints) length += cp >= 0x10000 && unit == 2 ? 4 : unit;
                SCOPED_TRACE("iteration " + std::to_string(iter));
                ASSERT_EQ(out, want.codePoints);
                ASSERT_EQ(got.bytes, length);
            }
        }
    }
}

}  // namespace
}  // namespace tallix::scan::detail
