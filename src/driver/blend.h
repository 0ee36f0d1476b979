// The entry summary and the blend.
//
// The summary of an entry totals its volume percents and forms its
// volume-weighted specific gravity and the API gravity from it. The blend
// averages every property of a component over the active entries (flow
// greater than 0), weighted as the property's basis selects, and stores
// the result in the blend slot of the property store.
#pragma once

#include "assay/property_store.h"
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

// True when no GET of the blend can fail: INFO is not negative, no reader
// failed, and every property 1..NPROP has been stored. The blend then writes
// no message and leaves INFO alone, so its components may be taken in any
// order.
bool blend_is_order_free(const RunStorage& rs, Int INFO);

// Blends every component, as blend_component does one by one, with the
// same values bit for bit, but several neighbouring components at a time:
// they share the store's cache lines, which one component alone would fetch
// from memory for every entry and property. Only when blend_is_order_free.
void blend_all_components(RunStorage& rs, const store::Pin& pin, Int& INFO);

}  // namespace rtx::driver
