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
    if (k < lp.excluded.size() && lp.excluded[k]) c.hi[k] = 0.0;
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

// The row sum (num - L den) F, scaled so that its largest coefficient is
// 1 (a row in a blending index may hold values near 1e-45, below every
// tolerance of the solver); `scale` is the factor applied.
std::vector<double> multiplied_out(const RatioConstraint& r, double& scale) {
  std::vector<double> coef(r.num.size());
  double largest = 0.0;
  for (std::size_t k = 0; k < coef.size(); ++k) {
    coef[k] = r.num[k] - r.bound * r.den[k];
    largest = std::max(largest, std::abs(coef[k]));
  }
  scale = largest > 0.0 && std::isfinite(largest) ? 1.0 / largest : 1.0;
  for (double& c : coef) c *= scale;
  return coef;
}

double largest_of(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, x);
  return m;
}

bool needs_presence(const RatioConstraint& r) {
  return std::any_of(r.den.begin(), r.den.end(), [](double d) { return d == 0.0; });
}

// The presence row of a ratio: sum den F >= kPresence T max den, scaled as
// its row.
void set_presence_row(glp_prob* p, int i, const RatioConstraint& r, double total_flow) {
  const double largest = largest_of(r.den);
  std::vector<double> coef(r.den.size());
  for (std::size_t k = 0; k < coef.size(); ++k) coef[k] = r.den[k] / largest;
  set_row(p, i, coef, Relation::at_least, kPresence * total_flow);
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
  std::vector<double> scale_of(lp.limits.size(), 1.0);
  for (std::size_t i = 0; i < lp.limits.size(); ++i) {
    if (!subset.limits[i]) continue;
    const RatioConstraint& limit = lp.limits[i];
    if (largest_of(limit.den) <= 0.0) {
      sol.status = LpStatus::infeasible;  // no blend gives it a value
      return sol;
    }
    const int r = glp_add_rows(p, 1);
    row_of[i] = r;
    set_row(p, r, multiplied_out(limit, scale_of[i]), limit.relation, 0.0);
    if (needs_presence(limit)) set_presence_row(p, glp_add_rows(p, 1), limit, lp.total_flow);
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
    sol.bound_derivative[i] = glp_get_row_dual(p, row_of[i]) * scale_of[i] * weight;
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

namespace {

// The flows of the box lo..hi summing to `total` that make sum coef F
// least: every crude at its lower bound, the rest of the total filled in
// the order of the coefficients, the smallest first (ties: the larger den
// first, so that a denominator is kept where it costs nothing).
std::vector<double> least_fill(const std::vector<double>& coef, const std::vector<double>& den,
                               const ColumnBounds& cb, double total) {
  const std::size_t n = coef.size();
  std::vector<double> f = cb.lo;
  double rest = total;
  for (double lo : cb.lo) rest -= lo;
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return coef[a] < coef[b] || (coef[a] == coef[b] && den[a] > den[b]);
  });
  for (std::size_t k : order) {
    if (rest <= 0.0) break;
    const double add = std::min(rest, cb.hi[k] - cb.lo[k]);
    f[k] += add;
    rest -= add;
  }
  return f;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

}  // namespace

Range reachable_range(const BlendLp& lp, const RatioConstraint& ratio) {
  Range range;
  const std::size_t n = lp.crudes();
  const ColumnBounds cb = column_bounds(lp, LpSubset::all(lp));
  if (!cb.consistent) return range;
  double low_sum = 0.0, high_sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    low_sum += cb.lo[k];
    high_sum += cb.hi[k];
  }
  if (low_sum > lp.total_flow || high_sum < lp.total_flow) return range;
  // A blend with the most denominator: none above 0, no value anywhere.
  std::vector<double> minus_den(n);
  for (std::size_t k = 0; k < n; ++k) minus_den[k] = -ratio.den[k];
  const std::vector<double> start = least_fill(minus_den, ratio.den, cb, lp.total_flow);
  if (!(dot(ratio.den, start) > 0.0)) return range;
  double result[2];
  for (int pass = 0; pass < 2; ++pass) {
    // pass 0 the least ratio; pass 1 the greatest, as the least of -num / den.
    const double sign = pass == 0 ? 1.0 : -1.0;
    std::vector<double> f = start;
    double lambda = sign * dot(ratio.num, f) / dot(ratio.den, f);
    for (int step = 0; step < 200; ++step) {
      std::vector<double> coef(n);
      for (std::size_t k = 0; k < n; ++k) coef[k] = sign * ratio.num[k] - lambda * ratio.den[k];
      const std::vector<double> g = least_fill(coef, ratio.den, cb, lp.total_flow);
      const double den = dot(ratio.den, g);
      if (!(den > 0.0)) break;
      const double next = sign * dot(ratio.num, g) / den;
      if (!(next < lambda)) break;
      lambda = next;
    }
    result[pass] = sign * lambda;
  }
  range.ok = true;
  range.low = result[0];
  range.high = result[1];
  return range;
}

}  // namespace hostsim::optimize
