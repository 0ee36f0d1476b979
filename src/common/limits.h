// Fixed limits of the module's storage and the value kinds it works in.
#pragma once

#include <cstdint>

namespace rtx {

using Int = std::int64_t;
using Real = double;

inline constexpr Int kMaxCruds = 200;  // entries of the crude list
inline constexpr Int kMaxBlend = 50;   // blend entries; the store has one slot more
inline constexpr Int kMaxComps = 650;  // components
inline constexpr Int kMaxProps = 100;  // properties
inline constexpr Int kBlendSlot = 51;  // crude slot of the property store that holds the blend

// Value of a property the store never received.
inline constexpr Real kMissingValue = -9999.0;

}  // namespace rtx
