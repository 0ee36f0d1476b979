// The entry summary and the blend.
//
// The summary of an entry totals its volume percents and forms its
// volume-weighted specific gravity and the API gravity from it. The blend
// averages every property of a component over the active entries (flow
// greater than 0), weighted as the property's basis selects, and stores
// the result in the blend slot of the property store.
#pragma once

#include <array>

#include "assay/property_store.h"
#include "common/blend_kernel.h"
#include "common/limits.h"
#include "driver/run_storage.h"

namespace rtx::driver {

// A value fetched from the store counts only when it is above this mark
// (a NaN never does).
using blend::kMissingLimit;

struct EntrySummary {
  Real sum_v = 0.0;      // sum of the volume percents
  Real sg = 0.0;         // volume-weighted specific gravity
  Real api = 0.0;        // API gravity from sg
  bool complete = true;  // every value was found (a missing one counts as -9999.0)
};

// The summary of blend entry k, read under a pin of rs's store; with
// a debug report, one component line per component to unit NH.
EntrySummary summarise_entry(const RunStorage& rs, const store::Pin& pin, Int k);

// True when no GET of the blend can fail: the run has not failed (a failed
// reader fails it), and every property 1..property_count has been stored.
bool blend_is_order_free(const RunStorage& rs, RunStatus status);

// For a run where a GET of the blend may fail: makes the GETs of the blend
// in their order, one component after another (for each active entry its
// VPCT, SPGR and MOLW, then, when the component has volume, each property
// over the entries), for the messages of the GETs that fail. Stops after
// the first component at whose end the run has failed (as it came, or by a
// failed GET), and returns false; true when no component stopped it.
// Stores nothing.
bool replay_blend_gets(const RunStorage& rs, RunStatus status);

// The blend of property prop of component comp in the kernel's general
// form (blend::blend_component over the values GETs give). Adds to outside
// the values outside the index's domain. Stores nothing.
// blend_all_components stores the same values, bit for bit.
Real blend_one(const RunStorage& rs, store::Comp comp, store::Prop prop, Int& outside);

// Blends every component into the blend slot through the kernel's fast
// form, on the store's rows; blend_sg and blend_mw of a
// component take its blended SPGR and MOLW. A component without volume in
// any active entry is left alone. A value the store cannot give counts as
// missing. Writes nothing.
void blend_all_components(RunStorage& rs, const store::Pin& pin);

}  // namespace rtx::driver
