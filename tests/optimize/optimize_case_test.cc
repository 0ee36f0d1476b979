// assay-host optimize and sweep on whole cases: optima known by hand, a
// conflict, a cut's limit, the round trip, and sweeps against plain runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "api/rtxassay.h"
#include "blend_problem.h"
#include "case_copy.h"
#include "module_check.h"
#include "optimize_command.h"
#include "optimize_fixture.h"
#include "test_support.h"

namespace hostsim::optimize {
namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

const char* kPrices = "CRUDE PRICE = 'Crude A' 70\nCRUDE PRICE = 'crude  b' 60\n";

TEST(Optimize, SulfurLimitBindsAtTheHandShare) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  const std::string spec =
      write_spec(dir, std::string("TOTAL FLOW = 100 ! kmol/h\n") + kPrices +
                          "LIMIT = SULFUR <= 1.5   ! wt%, the refinery's limit\n");
  const std::string out = dir + "/found.ini";
  const ToolRun r = optimize(dir + "/", spec, out);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // (0.53 FA + 2.915 FB) / (0.85 FA + 0.93 FB) = 1.5
  const double ratio = (0.85 * 1.5 - 0.53) / (2.915 - 0.93 * 1.5);
  const double fb = 100.0 * ratio / (1.0 + ratio);
  const std::string ini = read_file(out);
  EXPECT_NEAR(flow_of(ini, 2), fb, 1e-9 * fb);
  EXPECT_NEAR(flow_of(ini, 1), 100.0 - fb, 1e-9 * fb);
  EXPECT_NE(r.out.find("    4  SULFUR <= 1.5                           1.5  yes      386.893\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("round trip: passed"), std::string::npos) << r.out;
  // Everything else of the blend file stays as it was.
  EXPECT_NE(ini.find("! the blend\nASSAY BLEND BLOCK = MIXER\nASSAY BLEND COMP = VOLF\n"
                     "CRUDE 1 IN BLEND = Crude A\n"),
            std::string::npos);
}

TEST(Optimize, ShadowPriceIsTheCostOfTighteningByOneUnit) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  auto cost = [&](double limit, std::string* report) {
    const ToolRun r = optimize(
        dir, write_spec(dir, std::string(kPrices) + "LIMIT = SULFUR <= " + std::to_string(limit)));
    EXPECT_EQ(r.status, 0) << r.err;
    if (report != nullptr) *report = r.out;
    return std::strtod(r.out.c_str() + r.out.find("lowest cost ") + 12, nullptr);
  };
  std::string report;
  cost(1.5, &report);
  const double tighter = cost(1.499, nullptr);
  const double looser = cost(1.501, nullptr);
  const std::size_t line = report.find("SULFUR <= 1.5");
  const std::size_t yes = report.find("yes", line);
  const double shadow = std::strtod(report.c_str() + yes + 3, nullptr);
  EXPECT_GT(shadow, 0.0);
  EXPECT_NEAR(shadow, (tighter - looser) / 0.002, 1e-4 * shadow);
}

TEST(Optimize, CutLimitBindsAtItsHandShare) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  const std::string spec =
      write_spec(dir, std::string(kPrices) + "CUT LIMIT = pc2 SULFUR <= 2.0\n");
  const ToolRun r = optimize(dir, spec, dir + "/found.ini");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // PC2: (45 FA 1.0 + 76 FB 3.5) / (45 FA + 76 FB) = 2.0, and FA + FB is the
  // configured 100.
  const double ratio = 45.0 * (2.0 - 1.0) / (76.0 * (3.5 - 2.0));
  const double fb = 100.0 * ratio / (1.0 + ratio);
  EXPECT_NEAR(flow_of(read_file(dir + "/found.ini"), 2), fb, 1e-9 * fb);
  EXPECT_NE(r.out.find("pc2 SULFUR <= 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("round trip: passed"), std::string::npos) << r.out;
}

TEST(Optimize, MostOfOneCrudeStopsAtItsLimit) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  const std::string spec = write_spec(
      dir, "OBJECTIVE = MOST 'Crude B'\nLIMIT = SULFUR <= 2\nCRUDE MAX FLOW = 'Crude B' 30\n");
  const ToolRun r = optimize(dir, spec, dir + "/found.ini");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(flow_of(read_file(dir + "/found.ini"), 2), 30.0);
  EXPECT_NE(r.out.find("at its maximum (CRUDE MAX FLOW, line 3)"), std::string::npos) << r.out;
}

TEST(Optimize, InfeasibleSpecNamesTheConflictingLimits) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  // Sulfur below the sweeter crude's: that limit alone is out of reach.
  ToolRun r = optimize(
      dir, write_spec(dir, std::string(kPrices) + "LIMIT = API >= 0\nLIMIT = SULFUR <= 0.5\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "infeasible: no blend of the case meets " + dir +
                "/s.spec\n"
                "conflicting limits (1; with any one of them dropped the rest can be met):\n"
                "  " +
                dir +
                "/s.spec:4: LIMIT SULFUR <= 0.5; the crude bounds alone allow 0.623529 to "
                "3.13441\n"
                "  with the total flow 100\n"
                "SULFUR <= 0.5 (line 4) is furthest from reach: 0.123529 below the nearest value "
                "the crude bounds allow\n");
  EXPECT_FALSE(fs::exists(dir + "/found.ini"));

  // Each reachable alone, not together: both are named, the API limit is not.
  r = optimize(dir,
               write_spec(dir, std::string(kPrices) + "LIMIT = API >= 0\nLIMIT = SULFUR <= 1.5\n"
                                                      "CRUDE MIN SHARE = 'Crude B' 0.5\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("conflicting limits (2;"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/s.spec:5: CRUDE MIN SHARE = 'Crude B' 0.5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/s.spec:4: LIMIT SULFUR <= 1.5;"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("API >= 0"), std::string::npos) << r.out;
}

struct NameRejectRow {
  const char* spec;
  const char* diagnostic;  // after "DIR/s.spec"
};

// SPEC lines whose form is right but whose names the case does not know.
const NameRejectRow kNameRejects[] = {
    {"CRUDE PRICE = 'Crude A' 1\nCRUDE PRICE = Crude 2\n",
     ":2:15: error: 'Crude' is not a crude of the blend (its crudes: Crude A, Crude B) "
     "[spec-unknown-crude]"},
    {"OBJECTIVE = COST\nCRUDE PRICE = 'Crude A' 1\n",
     ":1:13: error: the lowest cost needs a CRUDE PRICE for every crude of the blend; none for "
     "'Crude B' [spec-no-price]"},
    {"OBJECTIVE = MOST 'Crude A'\nLIMIT = SULPHUR <= 1\n",
     ":2:9: error: 'SULPHUR' is not SG, API, MW or a petroleum property of the host; did you "
     "mean 'SULFUR'? [spec-unknown-property]"},
    {"OBJECTIVE = MOST 'Crude A'\nCUT LIMIT = PC22 SG <= 1\n",
     ":2:13: error: 'PC22' is not a component of the host; did you mean 'PC2'? "
     "[spec-unknown-component]"},
    {"OBJECTIVE = MOST 'Crude  a'\nCRUDE MIN FLOW = 'Crude Ax' 1\n",
     ":2:18: error: 'Crude Ax' is not a crude of the blend; did you mean 'Crude A'? "
     "[spec-unknown-crude]"},
    {"OBJECTIVE = MOST 'Crude A'\nCUT LIMIT = PC3 SULFUR <= 1\n",
     ":2:13: error: 'PC3' is not a component of the host [spec-unknown-component]"},
    {"OBJECTIVE = MOST 'Crude A'\nCUT LIMIT = H2O SG <= 1\n",
     ":2:13: error: 'H2O' is not a pseudocomponent; a cut limit needs one [spec-not-pseudo]"},
    {"OBJECTIVE = MOST 'Crude A'\nCUT LIMIT = PC1 VISC <= 1\n",
     ":2:17: error: 'VISC' is not SG, API, MW or a petroleum property of the host (SULFUR) "
     "[spec-unknown-property]"},
    {"OBJECTIVE = MOST 'Crude A'\nLIMIT = API >= -140\n",
     ":2:16: error: an API gravity must be above -131.5 [spec-bad-limit]"},
    {"OBJECTIVE = MOST X\n",
     ":1:18: error: 'X' is not a crude of the blend (its crudes: Crude A, Crude B) "
     "[spec-unknown-crude]"},
};

TEST(Optimize, NamesTheCaseDoesNotKnowAreBadInput) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  for (const NameRejectRow& row : kNameRejects) {
    const ToolRun r = optimize(dir, write_spec(dir, row.spec));
    EXPECT_EQ(r.status, 2) << row.spec;
    EXPECT_EQ(r.err, dir + "/s.spec" + row.diagnostic + "\n") << row.spec;
    EXPECT_EQ(r.out, "");
  }
}

// How often `part` stands in `text`.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Optimize, ItsOwnOutputOptimisesAgainWithUnusedCrudesAsCandidates) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  // All of crude A: crude B is written with a flow of 0.
  ToolRun r = optimize(dir, write_spec(dir, "OBJECTIVE = MOST 'Crude A'\n"), dir + "/blendcfg.ini");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(flow_of(read_file(dir + "/blendcfg.ini"), 2), 0.0);
  // Rewritten in place again: crude B is still a candidate, and the
  // optimiser's comment stands once.
  const std::string spec = write_spec(dir, "OBJECTIVE = MOST 'Crude B'\nTOTAL FLOW = 80\n");
  r = optimize(dir, spec, dir + "/blendcfg.ini");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string ini = read_file(dir + "/blendcfg.ini");
  EXPECT_EQ(flow_of(ini, 2), 80.0);
  EXPECT_EQ(flow_of(ini, 1), 0.0);
  EXPECT_EQ(count_of(ini, "! Flows found by assay-host optimize for "), 1u) << ini;
  EXPECT_EQ(ini.find("! Flows found by assay-host optimize for " + spec + "\n! the blend\n"), 0u)
      << ini;

  // The whole standard output (report and file) written back and optimised
  // again: one report, one comment.
  r = optimize(dir, spec);
  ASSERT_EQ(r.status, 0) << r.err;
  write_file(dir + "/blendcfg.ini", r.out);
  r = optimize(dir, spec);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_of(r.out, "! Flows found by assay-host optimize for "), 1u) << r.out;
  EXPECT_EQ(count_of(r.out, "! round trip: passed"), 1u) << r.out;
}

TEST(Optimize, ACutOnlySomeCrudesHoldIsNeverMetWithoutAValue) {
  // Crude A holds no PC2: a blend of crude A alone has no PC2 to limit.
  Assay a = kCrudeA;
  a.vpct[0] = 100.0;
  a.vpct[1] = 0.0;
  const TwoCrudeCase two_crudes(60.0, 40.0, a, kCrudeB);
  const std::string dir = two_crudes.dir();
  // Crude B's PC2 has 3.5 % sulfur, the only PC2 any blend holds.
  ToolRun r =
      optimize(dir, write_spec(dir, "OBJECTIVE = MOST 'Crude A'\nCUT LIMIT = PC2 SULFUR <= 3\n"));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("/s.spec:2: CUT LIMIT PC2 SULFUR <= 3; the crude bounds alone allow 3.5 "
                       "to 3.5\n"),
            std::string::npos)
      << r.out;
  // Reachable: the blend keeps some crude B, so that PC2 is there and meets it.
  r = optimize(dir, write_spec(dir, "OBJECTIVE = MOST 'Crude A'\nCUT LIMIT = PC2 SULFUR <= 4\n"),
               dir + "/found.ini");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_GT(flow_of(read_file(dir + "/found.ini"), 2), 0.0);
  EXPECT_NE(r.out.find("     2  PC2 SULFUR <= 4                         3.5  no"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;

  // No crude that holds the cut may take flow: no blend has a value.
  r = optimize(dir, write_spec(dir,
                               "OBJECTIVE = MOST 'Crude A'\nCUT LIMIT = PC2 SULFUR <= 4\n"
                               "CRUDE MAX FLOW = 'Crude B' 0\n"));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("/s.spec:2: CUT LIMIT PC2 SULFUR <= 4; the crude bounds allow no blend in "
                       "which it has a value\n"),
            std::string::npos)
      << r.out;
}

// The whole-crude values of each crude alone, as the report formats them.
std::pair<std::string, std::string> alone(const std::string& dir, bool api) {
  const auto data = rtx::api::read_case(dir);
  auto one = [&](std::vector<double> flows) {
    const rtx::api::Summary s = rtx::api::summarize(*data, flows);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", api ? s.blend.api : s.blend.props[0]);
    return std::string(buf);
  };
  return {one({1.0, 0.0}), one({0.0, 1.0})};
}

TEST(Optimize, TheReachableRangeIsRightForAFallingQuantityAndForTinyIndexValues) {
  {
    // API falls as SG rises: crude B (heavier) gives the low end.
    const TwoCrudeCase two_crudes;
    const std::string dir = two_crudes.dir();
    const auto [a, b] = alone(dir, true);
    ASSERT_LT(std::stod(b), std::stod(a));
    const ToolRun r = optimize(dir, write_spec(dir, std::string(kPrices) + "LIMIT = API >= 60\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("LIMIT API >= 60; the crude bounds alone allow " + b + " to " + a + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("above the nearest value"), std::string::npos) << r.out;
  }
  {
    // Sulfur blended by the flash-point index: values near 1e-45, far below
    // the solver's tolerances.
    const TwoCrudeCase two_crudes(60.0, 40.0, kCrudeA, kCrudeB, "BLEND INDEX = SULFUR FLASH\n");
    const std::string dir = two_crudes.dir();
    const auto [a, b] = alone(dir, false);
    ASSERT_NE(a, b);
    const std::string low = std::stod(a) < std::stod(b) ? a : b;
    const std::string high = low == a ? b : a;
    ToolRun r = optimize(dir, write_spec(dir, std::string(kPrices) + "LIMIT = SULFUR >= 5\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.out.find("LIMIT SULFUR >= 5; the crude bounds alone allow " + low + " to " + high + "\n"),
        std::string::npos)
        << r.out;
    // Within reach, the limit binds at its value, and the module agrees.
    const double mid = (std::stod(low) + std::stod(high)) / 2;
    r = optimize(dir, write_spec(dir, std::string(kPrices) +
                                          "LIMIT = SULFUR >= " + std::to_string(mid) + "\n"));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("! round trip: passed"), std::string::npos) << r.out;
  }
}

TEST(Optimize, ShareBoundsAreSharesOfTheSpecsTotalFlow) {
  const TwoCrudeCase two_crudes(60.0, 40.0);  // configured total 100
  const std::string dir = two_crudes.dir();
  const ToolRun r =
      optimize(dir,
               write_spec(dir,
                          "OBJECTIVE = MOST 'Crude A'\nTOTAL FLOW = 50\nCRUDE MIN SHARE = "
                          "'Crude B' 0.3\n"),
               dir + "/found.ini");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string ini = read_file(dir + "/found.ini");
  EXPECT_EQ(flow_of(ini, 2), 15.0);
  EXPECT_EQ(flow_of(ini, 1), 35.0);
}

TEST(Optimize, ACaseCheckCallsAnErrorInIsRefused) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  std::string host = read_file(dir + "/host.json");
  host.replace(host.find(R"(["SULFUR"])"), 10, R"(["SULFUR", "NITROGEN"])");
  write_file(dir + "/host.json", host);
  const ToolRun r = optimize(dir, write_spec(dir, "OBJECTIVE = MOST 'Crude A'\n"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("/host.json:2:28: error: no crude of the blend gives host property "
                       "'NITROGEN': the blend fails [A017]\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\nassay-host: " + dir +
                       ": the case has errors (above); the optimiser blends only a case that "
                       "assay-host check finds no error in\n"),
            std::string::npos)
      << r.err;
}

TEST(Optimize, ACutNoCrudeGivesAValueCannotBeLimited) {
  Assay a = kCrudeA, b = kCrudeB;
  a.sulfur[1] = b.sulfur[1] = NAN;  // no sulfur for PC2 in either crude
  const TwoCrudeCase two_crudes(60.0, 40.0, a, b);
  const std::string dir = two_crudes.dir();
  const ToolRun r =
      optimize(dir, write_spec(dir, "OBJECTIVE = MOST 'Crude A'\nCUT LIMIT = PC2 SULFUR <= 1\n"));
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(r.err, dir +
                       "/s.spec:2:13: error: no crude of the blend gives SULFUR for PC2: the "
                       "blend has no value to limit [spec-no-values]\n");
}

TEST(Optimize, BadSpecAndBadCaseAreExitTwo) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  ToolRun r = optimize(dir, write_spec(dir, "LIMIT = SULFUR < 1\n"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, dir +
                       "/s.spec:1:16: error: '<' is not a relation; write <= "
                       "[spec-bad-relation]\n");
  fs::remove(dir + "/b.tbl");
  r = optimize(dir, write_spec(dir, kPrices));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
}

// The names and modification times of everything in a folder.
std::map<std::string, fs::file_time_type> folder_state(const std::string& dir) {
  std::map<std::string, fs::file_time_type> state;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    state[e.path().string()] = fs::last_write_time(e.path());
  }
  return state;
}

TEST(Optimize, ThreeCrudeExampleRoundTripsAndLeavesTheFolderAlone) {
  const std::string source = std::string(RTX_SOURCE_DIR) + "/examples/three-crudes";
  const testsupport::TempDir tmp("optimize-three");
  const std::string dir = tmp.path();
  fs::copy(source, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const auto before = folder_state(dir);
  const ToolRun r = optimize(dir, std::string(RTX_SOURCE_DIR) + "/examples/three-crudes.spec");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(folder_state(dir), before);
  // Standard output is a ready blendcfg.ini: the report as comments, then the file.
  EXPECT_NE(r.out.find("! round trip: passed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("!     14  API >= 36"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nCRUDE 1 FLOW RATE = 10.0\n"), std::string::npos) << r.out;

  // Run with the file it printed, the blend meets the limits.
  write_file(dir + "/blendcfg.ini", r.out);
  ASSERT_EQ(
      std::system((std::string(RTX_ASSAY_HOST) + " run --no-check " + dir + " >/dev/null").c_str()),
      0);
  std::string error;
  const auto run = read_run_summary(dir, error);
  ASSERT_TRUE(run) << error;
  EXPECT_LE(run->properties.at("SULFUR"), 1.1 * (1 + 1e-9));
  EXPECT_NEAR(run->api, 36.0, 1e-6);
}

TEST(Optimize, FailedRoundTripIsAFailure) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  const std::string spec = write_spec(dir, std::string(kPrices) + "LIMIT = SULFUR <= 1.5\n");
  Captured out, err;
  // A module that is no module: the round trip's run cannot load it.
  const int status = optimize_case(
      {dir, spec, dir + "/found.ini", {RTX_ASSAY_HOST, dir + "/a.tbl"}}, out.file(), err.file());
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.text().find("round trip: FAILED"), std::string::npos) << out.text();
  EXPECT_FALSE(fs::exists(dir + "/found.ini"));
}

// The blend's whole-crude figures of a plain run of the case with these flows.
nlohmann::json plain_run_blend(double flow_a, double flow_b) {
  const TwoCrudeCase two_crudes(flow_a, flow_b);
  const std::string dir = two_crudes.dir();
  EXPECT_EQ(
      std::system((std::string(RTX_ASSAY_HOST) + " run --no-check " + dir + " >/dev/null").c_str()),
      0);
  return nlohmann::json::parse(read_file(dir + "/blend_summary.json")).at("blend");
}

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : testsupport::split_lines(text)) {
    std::vector<std::string> row;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      row.push_back(line.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Sweep, EndPointsEqualPlainRunsOfTheTwoConfigurations) {
  const TwoCrudeCase two_crudes(60.0, 40.0);
  const std::string dir = two_crudes.dir();
  Captured out, err;
  SweepRequest req;
  req.case_dir = dir;
  req.crude = "CRUDE A";
  req.from = 0.0;
  req.to = 1.0;
  req.steps = 5;
  req.run = module_runner();
  ASSERT_EQ(sweep_case(req, out.file(), err.file()), 0) << err.text();
  const auto rows = csv_rows(out.text());
  ASSERT_EQ(rows.size(), 6u) << out.text();
  EXPECT_EQ(rows[0], (std::vector<std::string>{"step", "share", "flow Crude A", "flow Crude B",
                                               "sg", "api", "mw", "SULFUR"}));
  const nlohmann::json only_b = plain_run_blend(0.0, 100.0);
  const nlohmann::json only_a = plain_run_blend(100.0, 0.0);
  const std::pair<const nlohmann::json*, const std::vector<std::string>*> ends[] = {
      {&only_b, &rows[1]}, {&only_a, &rows[5]}};
  for (const auto& [blend, row] : ends) {
    EXPECT_EQ(std::strtod((*row)[4].c_str(), nullptr), blend->at("sg").get<double>());
    EXPECT_EQ(std::strtod((*row)[5].c_str(), nullptr), blend->at("api").get<double>());
    EXPECT_EQ(std::strtod((*row)[6].c_str(), nullptr), blend->at("mw").get<double>());
    EXPECT_EQ(std::strtod((*row)[7].c_str(), nullptr),
              blend->at("properties").at("SULFUR").get<double>());
  }
  EXPECT_EQ(rows[3][1], "0.5");
  EXPECT_EQ(rows[3][2], "50");
  // The sulfur rises as crude A's share falls... the other way round: A is sweeter.
  EXPECT_LT(std::strtod(rows[5][7].c_str(), nullptr), std::strtod(rows[1][7].c_str(), nullptr));
}

// A step's run calls the module only; its row is the library's blend of
// the step's flows, given only when the module's own blend in the run's
// host.after.json agrees: a run whose module blends one value otherwise
// gives no row and fails the sweep, naming the value.
TEST(Sweep, AStepWhoseModuleBlendsOtherwiseGivesNoRow) {
  const TwoCrudeCase two_crudes;
  const testsupport::TempDir tools("sweep-runner");
  const std::string runner = tools.path() + "/runner";
  write_file(runner, std::string("#!/bin/sh\n'") + RTX_ASSAY_HOST +
                         "' \"$@\" || exit $?\n"
                         "test -e \"$2/blend_summary.csv\" && exit 9\n"
                         "exec /usr/bin/python3 -c 'import json, sys\n"
                         "p = sys.argv[1] + \"/host.after.json\"\n"
                         "j = json.load(open(p))\n"
                         "j[\"liqdens_params\"][\"sg\"][2] *= 1.0001\n"
                         "json.dump(j, open(p, \"w\"))' \"$2\"\n");
  fs::permissions(runner, fs::perms::owner_all);
  SweepRequest req;
  req.case_dir = two_crudes.dir();
  req.crude = "Crude A";
  req.from = 0.0;
  req.to = 1.0;
  req.steps = 2;
  req.run = {runner, RTX_MODULE_FILE};
  Captured out, err;
  EXPECT_EQ(sweep_case(req, out.file(), err.file()), 1);
  EXPECT_EQ(csv_rows(out.text()).size(), 1u) << out.text();  // the header alone
  for (const char* step : {"step 1 (share 0): ", "step 2 (share 1): "})
    EXPECT_NE(err.text().find(std::string(step) +
                              "the module's blend differs from the library's: PC2 SG: module "),
              std::string::npos)
        << err.text();
}

TEST(Sweep, BadOptionsAreExitTwo) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  SweepRequest req;
  req.case_dir = dir;
  req.crude = "Crude C";
  req.run = module_runner();
  Captured out, err;
  EXPECT_EQ(sweep_case(req, out.file(), err.file()), 2);
  EXPECT_EQ(err.text(),
            "assay-host: --crude: 'Crude C' is not a crude of the blend (its crudes: Crude A, "
            "Crude B)\n");
  req.crude = "Crude A";
  req.to = 40.0;
  Captured out2, err2;
  EXPECT_EQ(sweep_case(req, out2.file(), err2.file()), 2);
  EXPECT_EQ(err2.text(), "assay-host: --from, --to: a share is a fraction from 0 to 1\n");
  req.to = 1.0;
  req.steps = 1;
  Captured out3, err3;
  EXPECT_EQ(sweep_case(req, out3.file(), err3.file()), 2);
  EXPECT_EQ(err3.text(),
            "assay-host: --steps 1 runs one share, but --from and --to differ; give --steps 2 or "
            "more, or the same share to both\n");
}

TEST(Sweep, SharesAreTheShortExactOnesAndProgressIsShownWhenAsked) {
  const TwoCrudeCase two_crudes;
  SweepRequest req;
  req.case_dir = two_crudes.dir();
  req.crude = "Crude A";
  req.from = 0.0;
  req.to = 0.3;  // 0.3 / 3 is 0.09999999999999999 in doubles
  req.steps = 4;
  req.progress = true;
  req.run = module_runner();
  Captured out, err;
  ASSERT_EQ(sweep_case(req, out.file(), err.file()), 0) << err.text();
  const auto rows = csv_rows(out.text());
  ASSERT_EQ(rows.size(), 5u);
  const char* shares[] = {"0", "0.1", "0.2", "0.3"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[i + 1][1], shares[i]);
  EXPECT_EQ(rows[2][2], "10");
  EXPECT_NE(err.text().find("sweep: 4 of 4 steps done"), std::string::npos) << err.text();
  EXPECT_NE(err.text().find("sweep: 2 of 4 steps done, about "), std::string::npos) << err.text();

  // Not asked (standard error not a terminal): nothing on it.
  req.progress = false;
  Captured out2, err2;
  ASSERT_EQ(sweep_case(req, out2.file(), err2.file()), 0);
  EXPECT_EQ(err2.text(), "");
  EXPECT_EQ(out2.text(), out.text());
}

TEST(RoundTrip, ALimitIsMetWithinAMillionthOfItsSize) {
  struct Row {
    Relation relation;
    double value, limit;
    bool met;
  };
  const Row rows[] = {
      {Relation::at_most, 1.5 + 1.4e-6, 1.5, true}, {Relation::at_most, 1.5 + 1.6e-6, 1.5, false},
      {Relation::at_least, 36 - 35e-6, 36, true},   {Relation::at_least, 36 - 37e-6, 36, false},
      {Relation::equal, 0.2 - 0.9e-6, 0.2, true},   {Relation::equal, 0.2 + 1.1e-6, 0.2, false},
      {Relation::at_most, -1e9, 1.5, true},         {Relation::at_most, NAN, 1.5, false},
      {Relation::at_least, INFINITY, 1.5, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(round_trip_met(row.relation, row.value, row.limit), row.met)
        << row.value << " against " << row.limit;
  }
}

TEST(RoundTrip, TheModulesOwnBlendInHostAfterJsonIsCompared) {
  const TwoCrudeCase two_crudes(60.0, 40.0);
  const std::string dir = two_crudes.dir();
  ASSERT_EQ(std::system((std::string(RTX_ASSAY_HOST) + " run " + dir + " >/dev/null").c_str()), 0);
  const auto data = rtx::api::read_case(dir);
  ASSERT_TRUE(data);
  const rtx::api::Summary predicted = rtx::api::summarize(*data, {60.0, 40.0});
  ModuleCheck c = check_module_values(*data, predicted, dir + "/host.after.json");
  ASSERT_TRUE(c.read) << c.error;
  EXPECT_EQ(c.compared, 6u);  // PC1 and PC2: SG, MW, SULFUR
  EXPECT_EQ(c.disagreeing, 0u);

  // A module that blends PC2's SG a little wrong: named, though every
  // figure of the summary could still agree.
  std::string after = read_file(dir + "/host.after.json");
  auto j = nlohmann::json::parse(after);
  const double sg = j["liqdens_params"]["sg"][2].get<double>();
  j["liqdens_params"]["sg"][2] = sg * (1 + 1e-4);
  write_file(dir + "/host.after.json", j.dump());
  c = check_module_values(*data, predicted, dir + "/host.after.json");
  ASSERT_EQ(c.disagreeing, 1u);
  EXPECT_EQ(c.disagree[0].rfind("PC2 SG: module ", 0), 0u) << c.disagree[0];
}

TEST(OutputFiles, AFileThatCannotBeWrittenGivesTheSystemsReason) {
  const TwoCrudeCase two_crudes;
  const std::string dir = two_crudes.dir();
  const std::string missing = dir + "/no-such-folder/found.ini";
  const ToolRun r =
      optimize(dir, write_spec(dir, std::string(kPrices) + "LIMIT = SULFUR <= 1.5\n"), missing);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "assay-host: " + missing + ": cannot be written: No such file or directory\n");

  SweepRequest req;
  req.case_dir = dir;
  req.crude = "Crude A";
  req.steps = 2;
  req.csv_file = dir + "/no-such-folder/sweep.csv";
  req.run = module_runner();
  Captured out, err;
  EXPECT_EQ(sweep_case(req, out.file(), err.file()), 1);
  EXPECT_EQ(err.text(),
            "assay-host: " + req.csv_file + ": cannot be written: No such file or directory\n");
}

TEST(BlendcfgWithFlows, RewritesFlowLinesAndKeepsTheRest) {
  const std::string original =
      "! comment: CRUDE 1 FLOW RATE = 5\r\n"
      "CRUDE 1 IN BLEND = A\r\n"
      "  crud +1 flow rate = 5\r\n"
      "CRUDE 3 FLOW RATE = 7\r\n"
      "CRUDE 1 FLOW RATE = 6\r\n"
      "TITLE = x";
  EXPECT_EQ(blendcfg_with_flows(original, {1, 2}, {12.5, 1.0 / 3.0}),
            "! comment: CRUDE 1 FLOW RATE = 5\r\n"
            "CRUDE 1 IN BLEND = A\r\n"
            "CRUDE 1 FLOW RATE = 12.5\r\n"
            "CRUDE 3 FLOW RATE = 7\r\n"
            "CRUDE 1 FLOW RATE = 12.5\r\n"
            "TITLE = x\r\n"
            "CRUDE 2 FLOW RATE = 0.3333333333333333\r\n");
  EXPECT_EQ(blendcfg_with_flows("", {4}, {100.0}), "CRUDE 4 FLOW RATE = 100.0\n");
}

}  // namespace
}  // namespace hostsim::optimize
