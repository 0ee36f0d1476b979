// Writing the blend back into the host and writing the new-crude script.
//
// The driver calls the typed forms (update_host_from_blend, write_script);
// RTX_PPUPDATE and RTX_MKSCRIPT are their adapters for callers that speak
// in positional arguments.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "assay/property_store.h"
#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "common/limits.h"

namespace rtx {

namespace update {

// What the host update takes: the blend in the store's blend slot, the
// run's components and property names (property j is properties[j - 1]:
// MOLW, SPGR, VPCT, then the host's), the target of the curves and the
// report switches.
struct BlendUpdate {
  store::PropertyStore& store;
  store::Slot blend_slot;
  std::span<const CompId> components;         // component k is [k - 1]
  std::span<const FixedText<20>> properties;  // property j is [j - 1]
  const FixedText<80>& block;                 // the block whose outlet 1 gets the curves
  const FixedText<80>& stream;                // the stream that gets them (before the block)
  bool debug = false;                         // the diagnostics on unit NH and standard output
  bool full_report = false;                   // "update_blend.rpt" with every value
};

// The pseudocomponents' blended SG, API, MW and molar volume into the plex
// and the parameter areas, then the blended property curves into the
// target stream; the outcome to the run history.
void update_host_from_blend(const BlendUpdate& u);

// What the new-crude script is written from: per component its identifier,
// volume fraction, specific gravity and molecular weight (component k is
// [k - 1] of each; the shortest list bounds them all), the total flow and
// its units, the block or stream the script names and the composition
// basis ("WTFR", "VOLF", "MOLF", "NONE"; any other writes no lines).
struct ScriptRequest {
  std::span<const CompId> components;
  std::span<const Real> volume_fractions;
  std::span<const Real> specific_gravities;
  std::span<const Real> molecular_weights;
  Real total_flow = 0.0;
  const FixedText<20>& flow_units;
  const FixedText<80>& block;
  const FixedText<80>& stream;
  const FixedText<8>& composition_basis;
};

// The report's line of one curve value: the property's name, the
// component, the plex word of the value, the value before and after, as
// the layout "1X A8 2X 2A4 2X I10 2G15.4" writes them (with its line end).
// Composed in place: a FULL run writes one for every curve value.
std::string curve_line(std::string_view name, const CompId& id, Int word, Real old_value,
                       Real new_value);

// Writes "newcrude.ebs" (replaced whole) unless a component's molecular
// weight or the sums over the components are unusable. Returns the number
// of faults found, each reported on unit NH: 0 when the script was written
// and its basis found its block or stream.
Int write_script(const ScriptRequest& r);

}  // namespace update

// Arrays are 0-based: component k is [k - 1]. NCOMP and NPROP bound the
// lists.
void RTX_PPUPDATE(store::PropertyStore& STORE, Int SLOT, Int NCOMP, Int NPROP,
                  std::span<const CompId> COMPNAME, std::span<const FixedText<20>> PROPNAME,
                  const FixedText<80>& BLEND_BLOCK, const FixedText<80>& BLEND_STREAM,
                  bool DEBUG_ON, bool FULL);

void RTX_CPUPDATE(Int K, Real kSg, Real API, Real MW, Real VLSTD, bool DEBUG_ON);

// ISTAT := write_script's count of faults.
void RTX_MKSCRIPT(Int NCOMP, Real BLEND_FLOW, const FixedText<20>& FLOW_UNITS,
                  std::span<const CompId> COMPNAME, const FixedText<80>& BLEND_BLOCK,
                  const FixedText<80>& BLEND_STREAM, const FixedText<8>& COMP_BASIS,
                  std::span<const Real> VOLFR, std::span<const Real> SGNEW,
                  std::span<const Real> MWNEW, Int& ISTAT);

}  // namespace rtx
