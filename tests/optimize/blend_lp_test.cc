// The blend LP on small problems whose answers are known by hand.
#include "blend_lp.h"

#include <gtest/gtest.h>

namespace hostsim::optimize {
namespace {

// Two crudes: A light and sweet (sulfur 0.5 wt%, mass 0.85 per unit flow),
// B heavy and sour (sulfur 3.0, mass 0.95), B cheaper. The blend's sulfur
// is (0.85*0.5 FA + 0.95*3.0 FB) / (0.85 FA + 0.95 FB); at the limit L the
// ratio FB/FA = 0.85 (L - 0.5) / (0.95 (3.0 - L)).
BlendLp two_crudes(double limit) {
  BlendLp lp;
  lp.total_flow = 100.0;
  lp.objective = {70.0, 60.0};
  RatioConstraint sulfur;
  sulfur.num = {0.85 * 0.5, 0.95 * 3.0};
  sulfur.den = {0.85, 0.95};
  sulfur.relation = Relation::at_most;
  sulfur.bound = limit;
  lp.limits.push_back(sulfur);
  return lp;
}

TEST(BlendLp, SulfurLimitBindsAtTheHandShare) {
  const BlendLp lp = two_crudes(1.5);
  const LpSolution s = solve_blend_lp(lp);
  ASSERT_EQ(s.status, LpStatus::optimal);
  const double ratio = 0.85 * (1.5 - 0.5) / (0.95 * (3.0 - 1.5));
  const double fa = 100.0 / (1.0 + ratio);
  EXPECT_NEAR(s.flows[0], fa, 1e-9);
  EXPECT_NEAR(s.flows[1], 100.0 - fa, 1e-9);
  EXPECT_NEAR(ratio_value(lp.limits[0], s.flows), 1.5, 1e-12);
  EXPECT_NEAR(s.objective, 70.0 * fa + 60.0 * (100.0 - fa), 1e-7);
  EXPECT_TRUE(s.active[0]);
  // Raising the limit by dL saves cost: compare with a second solve.
  const LpSolution looser = solve_blend_lp(two_crudes(1.5 + 1e-4));
  EXPECT_NEAR(s.bound_derivative[0], (looser.objective - s.objective) / 1e-4, 1e-2);
  EXPECT_LT(s.bound_derivative[0], 0.0);
}

TEST(BlendLp, LooseLimitDoesNotBind) {
  const LpSolution s = solve_blend_lp(two_crudes(3.5));
  ASSERT_EQ(s.status, LpStatus::optimal);
  EXPECT_NEAR(s.flows[1], 100.0, 1e-9);
  EXPECT_FALSE(s.active[0]);
  EXPECT_EQ(s.bound_derivative[0], 0.0);
  EXPECT_EQ(s.at_bound[0], AtBound::lower);
}

TEST(BlendLp, BoundsAndMaximisingOneCrude) {
  BlendLp lp = two_crudes(1.5);
  lp.maximize = true;
  lp.objective = {0.0, 1.0};
  lp.bounds.push_back({1, true, 20.0});
  const LpSolution s = solve_blend_lp(lp);
  ASSERT_EQ(s.status, LpStatus::optimal);
  EXPECT_NEAR(s.flows[1], 20.0, 1e-9);
  EXPECT_EQ(s.at_bound[1], AtBound::upper);
  EXPECT_FALSE(s.active[0]);
}

TEST(BlendLp, ConflictNamesTheLimitAndTheBound) {
  // Sulfur at most 0.4 is below both crudes' sulfur: the limit alone conflicts.
  BlendLp lp = two_crudes(0.4);
  lp.bounds.push_back({0, true, 90.0});  // not part of the conflict
  EXPECT_EQ(solve_blend_lp(lp).status, LpStatus::infeasible);
  Conflict c = find_conflict(lp);
  EXPECT_TRUE(c.bounds.empty());
  EXPECT_EQ(c.limits, std::vector<std::size_t>{0});
  const Range r = reachable_range(lp, lp.limits[0]);
  ASSERT_TRUE(r.ok);
  // With A at most 90 the sulfur reaches no lower than the 90/10 blend's.
  EXPECT_NEAR(r.low, (0.85 * 0.5 * 90 + 0.95 * 3.0 * 10) / (0.85 * 90 + 0.95 * 10), 1e-12);
  EXPECT_NEAR(r.high, 3.0, 1e-12);

  // Sulfur at most 1.5 with at least 50% of B: both are needed for the conflict.
  lp = two_crudes(1.5);
  lp.bounds.push_back({0, false, 5.0});  // A at least 5: not needed
  lp.bounds.push_back({1, false, 50.0});
  c = find_conflict(lp);
  EXPECT_EQ(c.bounds, std::vector<std::size_t>{1});
  EXPECT_EQ(c.limits, std::vector<std::size_t>{0});
}

TEST(BlendLp, BoundsThatCrossAreInfeasible) {
  BlendLp lp = two_crudes(3.5);
  lp.bounds.push_back({0, false, 60.0});
  lp.bounds.push_back({0, true, 50.0});
  EXPECT_EQ(solve_blend_lp(lp).status, LpStatus::infeasible);
  const Conflict c = find_conflict(lp);
  EXPECT_EQ(c.bounds, (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(c.limits.empty());
}

}  // namespace
}  // namespace hostsim::optimize
