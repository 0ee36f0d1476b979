#include "config/blend_rules.h"

#include "common/name_table.h"

namespace rtx {
namespace {

constexpr NameTable<Basis, 3> kBasisNames = {{
    {Basis::mass, "MASS"},
    {Basis::volume, "VOLUME"},
    {Basis::mole, "MOLE"},
}};

}  // namespace

std::string_view basis_name(Basis basis) {
  return name_in(kBasisNames, basis);
}

std::optional<Basis> basis_named(std::string_view name) {
  return value_named(kBasisNames, name);
}

}  // namespace rtx
