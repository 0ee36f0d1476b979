// A SPEC against a case: its names resolved to the case's crudes,
// properties and components, and its limits turned into the blend LP with
// coefficients from the case-data library's whole-crude definitions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "api/rtxassay.h"
#include "blend_lp.h"
#include "spec.h"

namespace hostsim::optimize {

enum class Quantity { sg, api, mw, property };

// How one SPEC limit stands in the LP. The LP bounds the ratio of the
// limit's internal quantity: SG for an API limit (API falls as SG rises),
// the blending index for a property blended by one.
struct LimitTerm {
  std::size_t spec_index = 0;  // into Spec::limits
  Quantity quantity = Quantity::sg;
  std::size_t property = 0;              // into CaseData::props, for Quantity::property
  std::optional<std::size_t> component;  // host component index, for a cut limit
  double internal_per_user = 1.0;        // d(internal bound) / d(limit value)
};

struct BlendProblem {
  BlendLp lp;
  std::vector<LimitTerm> terms;           // one per lp.limits
  std::vector<std::size_t> bound_source;  // per lp.bounds: index into Spec::bounds
  std::vector<std::size_t> price_line;    // per crude: SPEC line of its price (0: none)
};

struct ProblemBuild {
  std::optional<BlendProblem> problem;
  std::vector<Diagnostic> diagnostics;  // names of the SPEC that the case does not know
};

ProblemBuild build_problem(const Spec& spec, const rtx::api::CaseData& data);

// The value of a limit's quantity in a summary of the case (the blend's
// whole-crude figure, or its blended value of one component); NaN when the
// summary has none.
double limit_value(const LimitTerm& term, const rtx::api::Summary& summary);

// Whether the run's value of a limit's quantity meets it in the round trip:
// finite, and beyond the limit by at most 1e-6 of max(1, |limit|).
bool round_trip_met(Relation relation, double value, double limit);

// "SULFUR", "API", "PC650F SULFUR": the limit's quantity as the report names it.
std::string limit_name(const Limit& limit);

}  // namespace hostsim::optimize
