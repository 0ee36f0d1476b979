// The optimum of a SPEC against a case, as a value: what `assay-host
// optimize` reports (flows, each limit's value, whether it binds and its
// shadow price) for callers that want the figures rather than the report
// (the Python binding).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "api/rtxassay.h"
#include "blend_lp.h"
#include "blend_problem.h"
#include "spec.h"

namespace hostsim::optimize {

struct LimitAtOptimum {
  std::size_t spec_limit = 0;  // into Spec::limits
  double value = 0.0;          // the optimal blend's value of the limit's quantity
  bool binding = false;        // the limit holds the optimum where it is
  // What relaxing the limit by one unit of its value is worth: the cost
  // saved (lowest cost) or the crude's flow gained (most of a crude); for
  // an equality, what raising it by one unit is worth.
  double shadow_price = 0.0;
};

struct Optimum {
  LpSolution solution;        // the solver's answer (status, objective, ...)
  std::vector<double> flows;  // per crude; a solver's tiny residue as 0
  // Per crude: where its flow stands, e.g. "at its maximum (MAX SHARE,
  // line 9)", "not used"; empty when within its bounds.
  std::vector<std::string> bound_notes;
  std::vector<LimitAtOptimum> limits;  // per problem term, in SPEC order
  // The library's blend of `flows`, per component included: what the
  // round trip holds the module's run against.
  rtx::api::Summary summary;
};

// Solves the problem; flows, bound notes and limits are set when the
// solution is optimal.
Optimum find_optimum(const Spec& spec, const BlendProblem& problem, const rtx::api::CaseData& data);

// The report of an infeasible problem: the conflicting bounds and limits,
// each with its SPEC line, and what the crude bounds alone allow.
void report_conflict(const Spec& spec, const BlendProblem& problem, const rtx::api::CaseData& data,
                     std::FILE* out);

}  // namespace hostsim::optimize
