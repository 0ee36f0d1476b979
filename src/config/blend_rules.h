// The blending rules a configuration chooses for host properties: the
// basis that weights each entry's value and the index it is blended as.
// A property without a rule keeps the standard: linear by mass.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "common/basis.h"
#include "common/blend_index.h"
#include "common/limits.h"

namespace rtx {

// The basis's name as the configuration and the listings write it:
// MASS, VOLUME, MOLE.
std::string_view basis_name(Basis basis);
// The basis of a name, compared ignoring ASCII case.
std::optional<Basis> basis_named(std::string_view name);

struct PropertyRule {
  std::optional<Basis> basis;  // as configured
  std::optional<BlendIndex> index;
  Basis basis_or_mass() const { return basis.value_or(Basis::mass); }
  BlendIndex index_or_linear() const { return index.value_or(BlendIndex::linear); }
};

// Rules by property number: property j (1-based, as the property list
// numbers them) is [j - 1].
struct BlendRules {
  std::array<PropertyRule, kMaxProps> of{};
  bool any() const {
    for (const PropertyRule& r : of) {
      if (r.basis || r.index) return true;
    }
    return false;
  }
  void clear() { of.fill(PropertyRule{}); }
  // The index of property j; linear when it has none or j is outside 1..kMaxProps.
  BlendIndex index_of_property(Int j) const {
    return j >= 1 && j <= kMaxProps ? of[static_cast<std::size_t>(j - 1)].index_or_linear()
                                    : BlendIndex::linear;
  }
};

}  // namespace rtx
