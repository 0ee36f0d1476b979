#include "blend_lp.h"

#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace hostsim::optimize {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct GlpDelete {
  void operator()(glp_prob* p) const { glp_delete_prob(p); }
};
using Problem = std::unique_ptr<glp_prob, GlpDelete>;

Problem new_problem() {
  glp_term_out(GLP_OFF);
  return Problem(glp_create_prob());
}

// Sets row i (1-based) to sum_k coef[k] x_(k+1) with the given relation to rhs.
void set_row(glp_prob* p, int i, const std::vector<double>& coef, Relation rel, double rhs) {
  std::vector<int> idx(1);
  std::vector<double> val(1);
  for (std::size_t k = 0; k < coef.size(); ++k) {
    if (coef[k] == 0.0) continue;
    idx.push_back(static_cast<int>(k) + 1);
    val.push_back(coef[k]);
  }
  glp_set_mat_row(p, i, static_cast<int>(idx.size()) - 1, idx.data(), val.data());
  const int type = rel == Relation::at_most ? GLP_UP : rel == Relation::at_least ? GLP_LO : GLP_FX;
  glp_set_row_bnds(p, i, type, rhs, rhs);
}

// Runs the primal simplex; the status of the basic solution afterwards.
int run_simplex(glp_prob* p) {
  glp_scale_prob(p, GLP_SF_AUTO);
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.presolve = GLP_OFF;  // the duals are wanted
  const int rc = glp_simplex(p, &parm);
  if (rc != 0) return -rc;
  return glp_get_status(p);
}

struct ColumnBounds {
  std::vector<double> lo, hi;
  bool consistent = true;
};

ColumnBounds column_bounds(const BlendLp& lp, const LpSubset& s) {
  ColumnBounds c;
  c.lo.assign(lp.crudes(), 0.0);
  c.hi.assign(lp.crudes(), kInf);
  for (std::size_t b = 0; b < lp.bounds.size(); ++b) {
    if (!s.bounds[b]) continue;
    const FlowBound& fb = lp.bounds[b];
    if (fb.upper) {
      c.hi[fb.crude] = std::min(c.hi[fb.crude], fb.flow);
    } else {
      c.lo[fb.crude] = std::max(c.lo[fb.crude], fb.flow);
    }
  }
  for (std::size_t k = 0; k < lp.crudes(); ++k) {
    if (c.lo[k] > c.hi[k]) c.consistent = false;
  }
  return c;
}

void set_column_bounds(glp_prob* p, int j, double lo, double hi) {
  if (hi == kInf) {
    glp_set_col_bnds(p, j, GLP_LO, lo, 0.0);
  } else if (lo == hi) {
    glp_set_col_bnds(p, j, GLP_FX, lo, hi);
  } else {
    glp_set_col_bnds(p, j, GLP_DB, lo, hi);
  }
}

std::vector<double> multiplied_out(const RatioConstraint& r) {
  std::vector<double> coef(r.num.size());
  for (std::size_t k = 0; k < coef.size(); ++k) coef[k] = r.num[k] - r.bound * r.den[k];
  return coef;
}

}  // namespace

double ratio_value(const RatioConstraint& r, const std::vector<double>& flows) {
  double num = 0.0, den = 0.0;
  for (std::size_t k = 0; k < flows.size(); ++k) {
    num += r.num[k] * flows[k];
    den += r.den[k] * flows[k];
  }
  return den > 0.0 ? num / den : std::numeric_limits<double>::quiet_NaN();
}

LpSubset LpSubset::all(const BlendLp& lp) {
  return {std::vector<bool>(lp.bounds.size(), true), std::vector<bool>(lp.limits.size(), true)};
}

LpSolution solve_blend_lp(const BlendLp& lp, const LpSubset& subset) {
  LpSolution sol;
  const std::size_t n = lp.crudes();
  const ColumnBounds cb = column_bounds(lp, subset);
  if (!cb.consistent) {
    sol.status = LpStatus::infeasible;
    return sol;
  }
  Problem prob = new_problem();
  glp_prob* p = prob.get();
  glp_set_obj_dir(p, lp.maximize ? GLP_MAX : GLP_MIN);
  glp_add_cols(p, static_cast<int>(n));
  for (std::size_t k = 0; k < n; ++k) {
    const int j = static_cast<int>(k) + 1;
    set_column_bounds(p, j, cb.lo[k], cb.hi[k]);
    glp_set_obj_coef(p, j, lp.objective[k]);
  }
  // Row 1: the total flow; then one row per limit that takes part.
  glp_add_rows(p, 1);
  set_row(p, 1, std::vector<double>(n, 1.0), Relation::equal, lp.total_flow);
  std::vector<int> row_of(lp.limits.size(), 0);
  for (std::size_t i = 0; i < lp.limits.size(); ++i) {
    if (!subset.limits[i]) continue;
    const int r = glp_add_rows(p, 1);
    row_of[i] = r;
    set_row(p, r, multiplied_out(lp.limits[i]), lp.limits[i].relation, 0.0);
  }
  const int status = run_simplex(p);
  if (status == GLP_NOFEAS || status == GLP_INFEAS) {
    sol.status = LpStatus::infeasible;
    return sol;
  }
  if (status != GLP_OPT) {
    sol.status = LpStatus::failed;
    sol.message = status < 0 ? "the simplex stopped with code " + std::to_string(-status)
                             : "the simplex ended without an optimal solution";
    return sol;
  }
  sol.status = LpStatus::optimal;
  sol.objective = glp_get_obj_val(p);
  sol.flows.resize(n);
  sol.at_bound.resize(n, AtBound::none);
  for (std::size_t k = 0; k < n; ++k) {
    const int j = static_cast<int>(k) + 1;
    sol.flows[k] = glp_get_col_prim(p, j);
    const int st = glp_get_col_stat(p, j);
    const double tol = 1e-9 * std::max(1.0, lp.total_flow);
    if (st == GLP_NL || (st == GLP_NS && cb.lo[k] == cb.hi[k]) ||
        std::abs(sol.flows[k] - cb.lo[k]) <= tol) {
      sol.at_bound[k] = AtBound::lower;
    } else if (st == GLP_NU || std::abs(sol.flows[k] - cb.hi[k]) <= tol) {
      sol.at_bound[k] = AtBound::upper;
    }
  }
  sol.bound_derivative.assign(lp.limits.size(), 0.0);
  sol.active.assign(lp.limits.size(), false);
  for (std::size_t i = 0; i < lp.limits.size(); ++i) {
    if (row_of[i] == 0) continue;
    // Raising the bound L by dL loosens the row sum (num - L den) F <= 0
    // by dL * sum den F: the objective moves by the row's dual times that.
    double weight = 0.0;
    for (std::size_t k = 0; k < n; ++k) weight += lp.limits[i].den[k] * sol.flows[k];
    sol.bound_derivative[i] = glp_get_row_dual(p, row_of[i]) * weight;
    sol.active[i] = glp_get_row_stat(p, row_of[i]) != GLP_BS;
  }
  return sol;
}

Conflict find_conflict(const BlendLp& lp) {
  LpSubset s = LpSubset::all(lp);
  auto infeasible = [&] { return solve_blend_lp(lp, s).status == LpStatus::infeasible; };
  Conflict c;
  if (!infeasible()) return c;
  for (std::size_t b = 0; b < s.bounds.size(); ++b) {
    s.bounds[b] = false;
    if (!infeasible()) s.bounds[b] = true;
  }
  for (std::size_t i = 0; i < s.limits.size(); ++i) {
    s.limits[i] = false;
    if (!infeasible()) s.limits[i] = true;
  }
  for (std::size_t b = 0; b < s.bounds.size(); ++b) {
    if (s.bounds[b]) c.bounds.push_back(b);
  }
  for (std::size_t i = 0; i < s.limits.size(); ++i) {
    if (s.limits[i]) c.limits.push_back(i);
  }
  return c;
}

Range reachable_range(const BlendLp& lp, const RatioConstraint& ratio) {
  // Charnes-Cooper: y = t F with t = 1 / sum den F turns the ratio into the
  // linear sum num y under sum den y = 1, sum y = T t and the bounds times t.
  Range range;
  const std::size_t n = lp.crudes();
  const ColumnBounds cb = column_bounds(lp, LpSubset::all(lp));
  if (!cb.consistent) return range;
  double result[2] = {0.0, 0.0};
  for (int pass = 0; pass < 2; ++pass) {
    Problem prob = new_problem();
    glp_prob* p = prob.get();
    glp_set_obj_dir(p, pass == 0 ? GLP_MIN : GLP_MAX);
    glp_add_cols(p, static_cast<int>(n) + 1);
    const int t = static_cast<int>(n) + 1;
    for (int j = 1; j <= t; ++j) glp_set_col_bnds(p, j, GLP_LO, 0.0, 0.0);
    for (std::size_t k = 0; k < n; ++k) glp_set_obj_coef(p, static_cast<int>(k) + 1, ratio.num[k]);
    std::vector<double> row(n + 1, 0.0);
    glp_add_rows(p, 2);
    std::copy(ratio.den.begin(), ratio.den.end(), row.begin());
    set_row(p, 1, row, Relation::equal, 1.0);
    std::fill(row.begin(), row.end(), 1.0);
    row[n] = -lp.total_flow;
    set_row(p, 2, row, Relation::equal, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
      for (int side = 0; side < 2; ++side) {
        const double b = side == 0 ? cb.lo[k] : cb.hi[k];
        if (b == kInf || (side == 0 && b == 0.0)) continue;
        std::fill(row.begin(), row.end(), 0.0);
        row[k] = 1.0;
        row[n] = -b;
        const int r = glp_add_rows(p, 1);
        set_row(p, r, row, side == 0 ? Relation::at_least : Relation::at_most, 0.0);
      }
    }
    if (run_simplex(p) != GLP_OPT) return range;
    result[pass] = glp_get_obj_val(p);
  }
  range.ok = true;
  range.low = result[0];
  range.high = result[1];
  return range;
}

}  // namespace hostsim::optimize
