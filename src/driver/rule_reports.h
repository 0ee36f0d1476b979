// The listings of the blending rules on unit NH: each property's basis and
// index, once per run, and the values the blend could not index.
#pragma once

#include "driver/run_storage.h"

namespace rtx::driver {

// One line per host property: its number, name, basis and index.
void write_blend_rules(const RunStorage& rs);

// One line per property with values outside its index's domain: how many
// counted as missing.
void write_outside_domain(const RunStorage& rs);

}  // namespace rtx::driver
