/*
 * Puts properties of different kinds behind one interface by switching on the kind: valueOf and
 * setOf answer for one code point, and PropertyHistogram counts labels over many. Single, Age and
 * Set properties are counted, while Name and QuickCheck only yield text. Counters are indexed by
 * position in a label set, so observe and countedLabels must pick the same set for a kind.
 */
#include "ucd/registry.hpp"

#include "ucd/age.hpp"
#include "ucd/name.hpp"
#include "ucd/tables/registry.inc"

namespace tallix::ucd {

std::span<const Property> properties() { return tables::kProperties; }

const Property& property(PropertyId id) { return tables::kProperties[indexOf(id)]; }

std::string_view valueOf(const Property& p, CodePoint c, std::string& scratch) {
    Lookup l{{}, false};
    switch (p.kind) {
    case PropertyKind::Single: l = p.single->lookup(c); break;
    case PropertyKind::Age: l = age::reported(c); break;
    case PropertyKind::Name: l = name::lookup(c, scratch); break;
    case PropertyKind::QuickCheck: l = norm::quickCheck(p.form, c); break;
    // A set-valued property has no single text, so the answer stays empty; setOf serves it
    // instead.
    case PropertyKind::Set: break;
    }
    return l.found ? l.label : std::string_view{};
}

std::uint32_t setOf(const Property& p, CodePoint c) { return p.kind == PropertyKind::Set ? p.setOf(c) : 0; }

const LabelSet& countedLabels(const Property& p) {
    switch (p.kind) {
    case PropertyKind::Single: return p.single->labels();
    case PropertyKind::Set: return p.setLabels();
    // Name and QuickCheck also land here, but observe counts nothing for them.
    default: return age::reportedLabels();
    }
}

std::string_view rowName(const Property& p, std::string_view label) {
    switch (p.rowNames) {
    case RowNames::None: return {};
    case RowNames::Label: return label;
    case RowNames::Long: {
        const Lookup l = p.single != nullptr ? p.single->longName(label) : Lookup{{}, false};
        return l.found ? l.label : std::string_view{};
    }
    }
    return {};
}

void PropertyHistogram::observe(CodePoint c, std::int64_t n) {
    const Property& p = *property_;
    switch (p.kind) {
    case PropertyKind::Single: {
        const std::ptrdiff_t i = p.single->indexOf(c);
        if (i >= 0) {
            counts_.add(static_cast<std::size_t>(i), p.single->labels().size(), n);
        }
        break;
    }
    case PropertyKind::Age: {
        const std::ptrdiff_t i = age::reportedIndex(c);
        if (i >= 0) {
            counts_.add(static_cast<std::size_t>(i), age::reportedLabels().size(), n);
        }
        break;
    }
    case PropertyKind::Set: {
        const std::size_t size = p.setLabels().size();
        // Clearing the lowest set bit each round visits just the labels present: 0b10010 adds n to
        // labels 1 and 4. One code point can thus raise several counters, so their sum may exceed
        // the number of code points observed.
        for (std::uint32_t set = p.setOf(c); set != 0; set &= set - 1) {
            counts_.add(static_cast<std::size_t>(__builtin_ctz(set)), size, n);
        }
        break;
    }
    case PropertyKind::Name:
    case PropertyKind::QuickCheck: break;
    }
}

}  // namespace tallix::ucd
