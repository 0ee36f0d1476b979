// Characterization: an assay turned into the pseudocomponents of a slate.
//
// Each pseudocomponent has a normal boiling point; its boiling range runs
// from the midpoint with the one below to the midpoint with the one above
// (the lightest open below, the heaviest open above). Its yield is the
// distillation curve's rise over that range; with a cut table, each cut's
// yield is shared out among the pseudocomponents whose boiling point lies
// in the cut, by the curve's rise over each one's part of the cut, so that
// every cut's yield is kept exactly. Properties: see characterize().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/blend.h"
#include "api/case_data.h"
#include "assay_data.h"

namespace hostsim::assayimport {

enum class Quantity { sulfur, nitrogen, viscosity, pour, flash };

// A host petroleum property that import fills, with the unit it writes and
// the case's blending rule for it.
struct TargetProperty {
  std::string name;  // as the host lists it
  Quantity quantity = Quantity::sulfur;
  double visc_temp_k = kNone;  // for a viscosity: the temperature it is taken at
  rtx::api::Basis basis = rtx::api::Basis::mass;
  std::string index = "linear";
};

// The quantity a host property's name stands for: SULF... sulfur (wt %),
// NITR... nitrogen (wt %), VISC... kinematic viscosity (cSt) at 40 °C, or
// at the °C its name ends in (VISC50, VISC100), POUR... pour point (°C),
// FLASH... or FLPT... flash point (°C); case ignored. Nothing for another
// name.
std::optional<TargetProperty> target_of(const rtx::api::PropertyInfo& info);

// What a sample gives of a property, in the unit import writes; NaN when
// it gives nothing (a viscosity needs a point at the temperature, or two
// points to take it by ASTM D341).
double sample_value(const SampleValues& sample, const TargetProperty& target);

struct Slate {
  std::vector<std::string> ids;  // pseudocomponent ids
  std::vector<double> nbp_k;     // their normal boiling points, strictly rising
};

// The standard slate of new-case: one pseudocomponent every `width_c` °C
// of normal boiling point from `first_c` to `last_c` °C, named PCnnnC.
Slate standard_slate(double first_c = 0.0, double last_c = 750.0, double width_c = 15.0);

struct Options {
  bool normalize = false;  // scale cut yields that do not add to 100 % within 0.5 %
  bool use_cuts = true;    // false: the whole-crude curve and values alone (the prediction test)
};

struct Pseudo {
  double vpct = 0.0, sg = kNone, mw = kNone;
  std::vector<double> props;  // per target property; NaN: not written
};

struct Characterized {
  std::vector<Pseudo> pcs;  // in slate order
  std::vector<std::string> notes;
  double yield_sum = 100.0;     // the cut yields' sum as given (vol %, or wt % for mass yields)
  std::vector<double> cut_vol;  // each cut's yield, vol % of the crude, as written (scaled to 100)
  bool from_cuts = false;       // shaped on a cut table
  int mw_out_of_range = 0;      // pseudocomponents outside the MW correlation's stated range
};

// The characterization. SG: with a cut table, each cut's SG shared out at a
// constant Watson K (so the volume average over the cut is the cut's SG);
// from the whole crude alone, one Watson K fitted to the whole-crude
// density. MW by Riazi-Daubert from boiling point and SG. Each property is
// given a shape against the boiling point and fitted, by the property's own
// basis and blending index, to each cut's measured value (a cut without
// one takes the fit of the nearest cut that has one), or to the whole-crude
// value. Throws ImportError for an assay that cannot be characterized.
Characterized characterize(const Assay& assay, const Slate& slate,
                           const std::vector<TargetProperty>& targets, const Options& options);

// The pseudocomponents (slate positions) whose boiling point lies in the
// cut; the first cut is open below and the last open above.
std::vector<std::size_t> members_of(const Assay& assay, std::size_t cut, const Slate& slate);

}  // namespace hostsim::assayimport
