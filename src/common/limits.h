// Fixed limits of the module's storage and the value kinds it works in.
#pragma once

#include <cstdint>

namespace rtx {

using Int = std::int64_t;
using Real = double;

inline constexpr Int MAX_CRUDS = 200;  // entries of the crude list
inline constexpr Int MAX_BLEND = 50;   // blend entries; the store has one slot more
inline constexpr Int MAX_COMPS = 650;  // components
inline constexpr Int MAX_PROPS = 100;  // properties
inline constexpr Int BLEND_SLOT = 51;  // crude slot of the property store that holds the blend

// Value of a property the store never received.
inline constexpr Real MISSING_VALUE = -9999.0;

}  // namespace rtx
