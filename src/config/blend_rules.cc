#include "config/blend_rules.h"

#include <utility>

namespace rtx {
namespace {

constexpr std::array<std::pair<RuleBasis, std::string_view>, 3> kBasisNames = {{
    {RuleBasis::mass, "MASS"},
    {RuleBasis::volume, "VOLUME"},
    {RuleBasis::mole, "MOLE"},
}};

}  // namespace

std::string_view basis_name(RuleBasis basis) {
  for (const auto& [b, name] : kBasisNames) {
    if (b == basis) return name;
  }
  return "MASS";
}

std::optional<RuleBasis> basis_named(std::string_view name) {
  for (const auto& [b, known] : kBasisNames) {
    if (equal_ignoring_case(name, known)) return b;
  }
  return std::nullopt;
}

}  // namespace rtx
