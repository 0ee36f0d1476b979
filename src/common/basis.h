// The basis a property is blended on: each component's value weighs with
// its volume, its mass or its moles in the blend.
#pragma once

namespace rtx {

enum class Basis { volume, mass, mole };

// The one of three values that belongs to a basis.
template <class T>
constexpr const T& by_basis(Basis basis, const T& volume, const T& mass, const T& mole) {
  return basis == Basis::volume ? volume : basis == Basis::mole ? mole : mass;
}

}  // namespace rtx
