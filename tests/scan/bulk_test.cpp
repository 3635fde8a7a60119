// Every bulk UTF-8 kernel this machine runs, against the reference: what it
// decodes is exactly the reference's code points, and it stops only where a
// four-byte sequence or an error leaves the block to the one-code-point path.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/random_input.hpp"
#include "scan/reference.hpp"
#include "scan/utf8_bulk.hpp"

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
    // Stuck: among the code points starting in the next block, one has four
    // bytes, or the input turns ill-formed before the block ends.
    std::size_t at = got.bytes;
    for (std::size_t k = got.count; k < want.codePoints.size() && at < got.bytes + kBulkBlock; ++k) {
        if (want.codePoints[k] >= 0x10000) return;
        at += utf8Length(want.codePoints[k]);
    }
    ASSERT_GE(want.errorAt, 0) << "stuck on a well-formed block at " << got.bytes;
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
                bytes += testing::randomInput(rng, "UTF-8", rng() % 4 == 0);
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
        "\xC0\x80", "\xC1\xBF",     "\xE0\x9F\xBF",     "\xED\xA0\x80",     "\xED\xBF\xBF", "\x80", "\xC3",
        "\xE2\x82", "\xC3\xA9\xA9", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF8",         "\xFF",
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

}  // namespace
}  // namespace tallix::scan::detail
