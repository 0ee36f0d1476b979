// Blending indices: properties that do not blend linearly are blended as
// an index that does, and the blended index is turned back into a value.
//
//   index      value            index of the value x                domain of x
//   linear     any              x                                   any
//   refutas    viscosity, cSt   14.534 ln(ln(x + 0.8)) + 10.975      x > 0.2
//   pour       pour point, °C   T^(1/0.08), T = (x + 273.15) 1.8 °R  T >= 0
//   flash      flash point, °C  T^(-1/0.06), T as for pour          T > 0
//   rvp        vapour pressure  x^1.25                               x >= 0
//
// A value outside its index's domain, or whose index is not a finite
// number, has no index: the blend counts it as missing. The inverse takes
// any real index to a value without ever giving NaN for a number: an index
// below the range of the forward map gives the value at the domain's edge,
// except for the flash index, whose edge is an infinite point: a flash
// index at or below 0 gives 0.0, the value of a blend of no values.
#pragma once

#include <optional>
#include <string_view>

#include "common/limits.h"

namespace rtx {

enum class BlendIndex { linear, refutas, pour, flash, rvp };

// The index of x, or nothing when x lies outside the index's domain.
std::optional<Real> index_of(BlendIndex index, Real x);

// The value whose index is i (the inverse of index_of).
Real value_of_index(BlendIndex index, Real i);

// The index's name as the configuration and the listings write it, in
// upper case: LINEAR, REFUTAS, POUR, FLASH, RVP.
std::string_view index_name(BlendIndex index);

// The index of a name, compared ignoring ASCII case.
std::optional<BlendIndex> index_named(std::string_view name);

}  // namespace rtx
