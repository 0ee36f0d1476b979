// The entry summary and the blend.
//
// The summary of an entry totals its volume percents and forms its
// volume-weighted specific gravity and the API gravity from it. The blend
// averages every property of a component over the active entries (flow
// greater than 0), weighted as the property's basis selects, and stores
// the result in the blend slot of the property store.
#pragma once

#include "common/limits.h"
#include "driver/run_storage.h"

namespace rtx::driver {

// A value fetched from the store counts only when it is above this mark
// (a NaN never does).
inline constexpr Real MISSING_LIMIT = -990.0;

struct EntrySummary {
  Real sum_v = 0.0;  // sum of the volume percents
  Real sg = 0.0;     // volume-weighted specific gravity
  Real api = 0.0;    // API gravity from sg
};

// The summary of blend entry k; with DEBUG, one component line per
// component to unit NH.
EntrySummary summarise_entry(const RunStorage& rs, Int k, Int& INFO);

// Blends component c (1-based) into the blend slot; SGNEW and MWNEW of the
// component take the blended SPGR and MOLW. A component without volume in
// any active entry is left alone.
void blend_component(RunStorage& rs, Int c, Int& INFO);

}  // namespace rtx::driver
