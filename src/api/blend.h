// The blend of a case's crudes at given flows, under the configuration's
// blending rules, per component and for the whole crude, by the run's own
// arithmetic: each component's volume is the entry's flow times its
// volume percent / 100, its mass that volume times its SG, its moles that
// mass over its MW; a property averages over the components (or the
// crudes) weighted on its basis, in its blending index.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/case_data.h"
#include "common/gravity.h"

namespace rtx::api {

// Whole-crude figures of one crude or the blend. Shares are fractions
// 0..1 of the blend; NaN where nothing gave the value.
struct WholeCrude {
  std::string name;  // crude name, or "BLEND"
  double volume_share = NAN, mass_share = NAN, mole_share = NAN;
  double sg = NAN, api = NAN, mw = NAN;
  std::vector<double> props;  // per CaseData::props, whole-crude value on its basis
};

struct Summary {
  std::vector<WholeCrude> crudes;  // per CaseData::crudes
  WholeCrude blend;
  // The blend per host component, through the module's own blend kernel:
  // what a run at these flows stores and writes into the host, bit for
  // bit. NaN where no crude of flow above 0 gives the component volume, or
  // (for a property) none gives it a value that counts (one above the
  // missing limit -990, inside the index's domain): volume percent of the
  // blend, SG, MW and each property [property][component].
  std::vector<double> blend_vpct, blend_sg, blend_mw;
  std::vector<std::vector<double>> blend_props;
  // The blend's whole-crude value of each property with one crude left
  // out (its flow 0, the others' kept) [crude][property]; NaN when no
  // other crude gives the property or the others have no weight.
  std::vector<std::vector<double>> blend_without;
};

// The crudes' figures at `flows` (one per crude, in crude order; a missing
// flow is 0) and the blend's. A missing volume percent counts as 0 and a
// missing SG or MW is the host's, as in a run; a missing property value
// counts as 0 while its component's weight stays, as in a run; a crude
// that gives a property for no component has NaN for it. Per component
// only the crudes of flow above 0 take part, as in a run. One case parts
// the per-component blend from a run's: an assay that gives the
// missing-value mark -9999 itself as a volume percent, SG or MW reads
// here as no value (NaN), while a run weighs the component with -9999.
//
// The blend's property values per component are the costliest part (some
// three million terms at the module's limits); a caller that takes them
// from the run itself (the whole-crude summary writes what the run wrote
// into the host) asks only where the blend gives a value: blend_props
// then holds 0.0 there and NaN elsewhere, the NaNs where `values` has them.
enum class PerComponent { values, where_given };
Summary summarize(const CaseData& data, const std::vector<double>& flows,
                  PerComponent properties = PerComponent::values);

// The value of a property expressed in its blending index and back, by the
// module's own index arithmetic; the linear index is the value itself. An
// unknown index name is linear. A value outside the index's domain has no
// index: to_index gives NaN, and the blend counts the value as missing.
double to_index(const std::string& index, double value);
double from_index(const std::string& index, double value);

// The name of an index as PropertyInfo::index and the files write it:
// "linear", "refutas", "pour", "flash", "rvp".
std::string index_text(BlendIndex index);
// The index of such a name (any case); linear when it is none.
BlendIndex index_of_text(std::string_view name);

// The index a property's name suggests, by refinery practice: VISC... the
// Refutas index, POUR... the pour-point index, FLASH... the flash-point
// index, RVP... the vapour-pressure index (case ignored); nothing for any
// other name.
std::optional<BlendIndex> suggested_index(std::string_view name);

// The properties (positions in CaseData::props) whose names suggest an
// index but that the configuration blends linearly.
std::vector<std::size_t> linear_but_suggested(const CaseData& data);

// The name of a basis as written in files: "volume", "mass", "mole" (and
// "flow", "none" for the store's own bases of the standard properties).
const char* basis_name(Basis basis);

// API gravity of a specific gravity and back (degrees API).
using rtx::api_of_sg;
using rtx::sg_of_api;
using rtx::sg_per_api;

}  // namespace rtx::api
