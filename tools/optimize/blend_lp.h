// The blend as a linear program. Every whole-crude figure of a blend (and a
// pseudocomponent's blended value) is a ratio of two sums that are linear in
// the entries' flows F_k:
//
//   value = sum_k num_k F_k / sum_k den_k F_k
//
// so a limit `value <= L` is the linear row sum_k (num_k - L den_k) F_k <= 0
// (den_k >= 0, and the blend's denominator is above 0). The flows add up to
// the total flow; each may have lower and upper bounds. Solved with GLPK's
// simplex.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "spec.h"

namespace hostsim::optimize {

// A ratio has a value only where its denominator is above 0: when some
// crude's den is 0 (a cut it does not hold), the LP also asks
// sum den F >= kPresence * total flow * max den, so that the blend it gives
// holds what the limit is about.
struct RatioConstraint {
  std::vector<double> num, den;  // one per crude
  Relation relation = Relation::at_most;
  double bound = 0.0;
};
inline constexpr double kPresence = 1e-6;

// The value of the ratio for the given flows (NaN when its denominator is 0).
double ratio_value(const RatioConstraint& r, const std::vector<double>& flows);

struct FlowBound {
  std::size_t crude = 0;
  bool upper = false;
  double flow = 0.0;
};

struct BlendLp {
  double total_flow = 0.0;
  std::vector<double> objective;  // one coefficient per crude
  bool maximize = false;
  // Per crude (empty: none): a crude that never takes flow, whatever the
  // bounds (its assay gives it no volume, so no figure of the blend holds it).
  std::vector<bool> excluded;
  std::vector<FlowBound> bounds;
  std::vector<RatioConstraint> limits;
  std::size_t crudes() const { return objective.size(); }
};

// Which bounds and limits take part in a solve.
struct LpSubset {
  std::vector<bool> bounds, limits;
  static LpSubset all(const BlendLp& lp);
};

enum class LpStatus { optimal, infeasible, failed };

enum class AtBound { none, lower, upper };

struct LpSolution {
  LpStatus status = LpStatus::failed;
  std::vector<double> flows;
  double objective = 0.0;
  // Per limit: the change of the objective per unit increase of its bound,
  // and whether the row is active (at its bound in the optimal basis).
  std::vector<double> bound_derivative;
  std::vector<bool> active;
  std::vector<AtBound> at_bound;  // per crude
  std::string message;            // why the solver failed
};

LpSolution solve_blend_lp(const BlendLp& lp, const LpSubset& subset);
inline LpSolution solve_blend_lp(const BlendLp& lp) {
  return solve_blend_lp(lp, LpSubset::all(lp));
}

// An irreducible set of bounds and limits that no blend meets: dropping any
// one of them leaves a feasible problem. Found by the deletion filter, bounds
// tried first, so that limits are kept where either would do.
struct Conflict {
  std::vector<std::size_t> bounds, limits;
};
Conflict find_conflict(const BlendLp& lp);

// The lowest and highest value of a ratio over the blends that the total
// flow and the bounds alone allow (and in which its denominator is above
// 0; ok is false when there is none). Found exactly, not by the simplex:
// the blends form a box cut by one sum, where the best of a linear
// function is a greedy fill, so Dinkelbach's iteration on it reaches the
// extreme ratio in a few steps whatever the scale of the values (blending
// indexes near 1e-45 included).
struct Range {
  bool ok = false;
  double low = 0.0, high = 0.0;
};
Range reachable_range(const BlendLp& lp, const RatioConstraint& ratio);

}  // namespace hostsim::optimize
