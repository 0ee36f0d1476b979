// The LP's coefficients against the case-data library's definitions: at any
// flows, each limit's ratio is the summary's figure.
#include "blend_problem.h"

#include <gtest/gtest.h>

#include <cmath>

#include "api/rtxassay.h"

namespace hostsim::optimize {
namespace {

TEST(BlendProblem, EveryRatioIsTheSummaryFigureAtAnyFlows) {
  const rtx::api::Result<rtx::api::CaseData> loaded =
      rtx::api::read_case(std::string(RTX_SOURCE_DIR) + "/examples/three-crudes");
  ASSERT_TRUE(loaded) << loaded.message();
  const rtx::api::CaseData& data = *loaded;
  const SpecRead read = parse_spec(
      "OBJECTIVE = MOST Maya\n"
      "LIMIT = SG <= 1\nLIMIT = API >= 10\nLIMIT = MW <= 900\n"
      "LIMIT = SULFUR <= 9\nLIMIT = VISC <= 900\nLIMIT = POUR = 0\n"
      "CUT LIMIT = PC490F SULFUR <= 9\nCUT LIMIT = PC490F SG <= 9\n"
      "CUT LIMIT = PC970F MW <= 2000\nCUT LIMIT = PC100F API >= 0\n"
      "CUT LIMIT = PC490F VISC <= 900\n",
      "s.spec");
  ASSERT_TRUE(read.spec);
  const ProblemBuild built = build_problem(*read.spec, data);
  ASSERT_TRUE(built.problem) << diagnostic_text(built.diagnostics.at(0));
  const BlendProblem& p = *built.problem;
  ASSERT_EQ(p.terms.size(), 11u);
  const std::vector<std::vector<double>> flow_sets = {
      {50, 30, 20}, {1, 0, 0}, {0, 0, 7}, {0.3, 12.5, 81}};
  for (const std::vector<double>& flows : flow_sets) {
    const rtx::api::Summary s = rtx::api::summarize(data, flows);
    for (std::size_t i = 0; i < p.terms.size(); ++i) {
      double expected = limit_value(p.terms[i], s);
      // An API limit bounds SG.
      if (p.terms[i].quantity == Quantity::api) expected = 141.5 / (expected + 131.5);
      EXPECT_NEAR(ratio_value(p.lp.limits[i], flows), expected, 1e-12 * std::abs(expected))
          << "limit " << i << " at flows " << flows[0] << "/" << flows[1] << "/" << flows[2];
    }
  }
  // API >= 10 is SG <= 141.5 / 141.5.
  EXPECT_EQ(p.lp.limits[1].relation, Relation::at_most);
  EXPECT_EQ(p.lp.limits[1].bound, 1.0);
}

}  // namespace
}  // namespace hostsim::optimize
