// The property registry as the reports rely on it: descriptors in the order
// of their ids, each complete for its kind, and keys that name one property
// only.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "ucd/registry.hpp"

namespace tallix::ucd {
namespace {

TEST(Registry, DescriptorsCompleteForTheirKind) {
    ASSERT_EQ(properties().size(), kPropertyCount);
    std::set<std::string_view> recordKeys, countsKeys, fields, headings;
    for (std::size_t i = 0; i < properties().size(); ++i) {
        const Property& p = properties()[i];
        SCOPED_TRACE(std::string(p.name));
        EXPECT_EQ(indexOf(p.id), i);
        EXPECT_EQ(&property(p.id), &p);
        EXPECT_EQ(p.kind == PropertyKind::Single, p.single != nullptr);
        EXPECT_EQ(p.kind == PropertyKind::Set, p.setOf != nullptr && p.setLabels != nullptr);
        EXPECT_EQ(p.kind == PropertyKind::QuickCheck, p.form >= 0);
        if (p.fieldLongName || p.rowNames == RowNames::Long) {
            EXPECT_TRUE(p.single != nullptr && p.single->hasLongNames());
        }
        if (p.perCharacter()) {
            EXPECT_TRUE(recordKeys.insert(p.recordKey).second);
            EXPECT_TRUE(fields.insert(p.field).second);
        }
        if (p.counted()) {
            EXPECT_TRUE(p.kind == PropertyKind::Single || p.kind == PropertyKind::Age || p.kind == PropertyKind::Set);
            EXPECT_TRUE(countsKeys.insert(p.countsKey).second);
            EXPECT_TRUE(headings.insert(p.heading).second);
        }
    }
}

// Every code point's labels are labels the histograms can count: a Set's
// bits stay within its labels, a single-valued label is one of the table's.
TEST(Registry, ValuesAreCountableLabels) {
    std::string scratch;
    for (CodePoint c = 0; c <= kMaxCodePoint; c += 97) {
        for (const Property& p : properties()) {
            if (!p.counted()) continue;
            const LabelSet& labels = countedLabels(p);
            if (p.kind == PropertyKind::Set) {
                const std::uint32_t set = setOf(p, c);
                EXPECT_EQ(labels.size() >= 32 ? 0u : set >> labels.size(), 0u) << p.name << " " << c;
            } else {
                const std::string_view value = valueOf(p, c, scratch);
                if (!value.empty()) {
                    EXPECT_GE(labels.find(value), 0) << p.name << " " << c;
                }
            }
        }
    }
}

// The version the generator wrote is the one the conformance files kept
// with the tests name in their headers ("# WordBreakTest-18.0.0.txt"), and
// the one of the UCD files it read, where they are at hand.
TEST(Registry, UnicodeVersionOfTheTables) {
    const struct {
        std::string path;
        std::string name;
        bool required;
    } files[] = {
        {TALLIX_TEST_DATA_DIR "/NormalizationTest.txt", "NormalizationTest", true},
        {TALLIX_TEST_DATA_DIR "/GraphemeBreakTest.txt", "GraphemeBreakTest", true},
        {TALLIX_TEST_DATA_DIR "/WordBreakTest.txt", "WordBreakTest", true},
        {TALLIX_UCD_DIR "/DerivedAge.txt", "DerivedAge", false},
    };
    for (const auto& f : files) {
        std::ifstream file(f.path);
        if (!file) {
            EXPECT_FALSE(f.required) << f.path << " not found";
            continue;
        }
        std::string header;
        std::getline(file, header);
        EXPECT_EQ(header, "# " + f.name + "-" + std::string(kUnicodeVersion) + ".txt") << f.path;
    }
}

}  // namespace
}  // namespace tallix::ucd
