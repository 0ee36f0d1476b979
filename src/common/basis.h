// The basis a property is blended on: what each entry's (or component's)
// value weighs with in the blend. The configuration's rules give volume,
// mass or mole; the property store's registry also has the standard
// volume percent's flow basis and "none" for a code it does not know.
#pragma once

namespace rtx {

enum class Basis {
  volume,  // the component's volume (code VOL)
  mass,    // its mass (WGT)
  mole,    // its moles (MOL)
  flow,    // the entry's flow alone (ONE: the volume percents)
  none,    // not blended: any other code blends to 0
};

// The one of three values that belongs to a basis; mass for flow and none.
template <class T>
constexpr const T& by_basis(Basis basis, const T& volume, const T& mass, const T& mole) {
  return basis == Basis::volume ? volume : basis == Basis::mole ? mole : mass;
}

}  // namespace rtx
