#include "config/blend_rules.h"

#include "common/name_table.h"

namespace rtx {
namespace {

constexpr NameTable<RuleBasis, 3> kBasisNames = {{
    {RuleBasis::mass, "MASS"},
    {RuleBasis::volume, "VOLUME"},
    {RuleBasis::mole, "MOLE"},
}};

}  // namespace

std::string_view basis_name(RuleBasis basis) {
  return name_in(kBasisNames, basis);
}

std::optional<RuleBasis> basis_named(std::string_view name) {
  return value_named(kBasisNames, name);
}

}  // namespace rtx
