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
#include "common/limits.h"
#include "driver/run_storage.h"

namespace rtx::driver {

// A value fetched from the store counts only when it is above this mark
// (a NaN never does).
inline constexpr Real kMissingLimit = -990.0;

struct EntrySummary {
  Real sum_v = 0.0;      // sum of the volume percents
  Real sg = 0.0;         // volume-weighted specific gravity
  Real api = 0.0;        // API gravity from sg
  bool complete = true;  // every value was found (a missing one counts as -9999.0)
};

// The summary of blend entry k, read under a pin of rs's store; with
// a debug report, one component line per component to unit NH.
EntrySummary summarise_entry(const RunStorage& rs, const store::Pin& pin, Int k);

// What the blend knows of one component in one entry, and the component's
// sums over the active entries: the weights of every property's average.
struct ComponentWeights {
  std::array<Real, kMaxBlend> flow{};  // entry flow F, 0 for an inactive entry
  std::array<Real, kMaxBlend> v{};     // volume percent
  std::array<Real, kMaxBlend> s{};     // specific gravity
  std::array<Real, kMaxBlend> m{};     // molecular weight
  Real sum_flow = 0.0;
  Real sum_vol = 0.0;
  Real sum_mass = 0.0;
  Real sum_mol = 0.0;
};

// The share of entry k's (1-based) value x of a property blended on basis:
// x times the entry's weight over the sum of the weights, formed left to
// right. A value at or below kMissingLimit (or a NaN) has no share.
Real blend_term(store::Basis basis, Real x, const ComponentWeights& w, Int k);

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

// The blend of property prop of component comp in its general form: the
// weights gathered, then blend_term of each active entry's value (or of
// its index, under the property's blending index) summed in entry order.
// Adds to outside the values outside the index's domain. Stores nothing.
// blend_all_components stores the same values, bit for bit.
Real blend_one(const RunStorage& rs, store::Comp comp, store::Prop prop, Int& outside);

// Blends every component into the blend slot; blend_sg and blend_mw of a
// component take its blended SPGR and MOLW. A component without volume in
// any active entry is left alone. A value the store cannot give counts as
// missing. Writes nothing.
void blend_all_components(RunStorage& rs, const store::Pin& pin);

}  // namespace rtx::driver
