// The library API on the shipped three-crude example: what the
// module's readers read, and the whole-crude identities of the summary.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>

#include "api/rtxassay.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace rtx::api;

const fs::path kThreeCrudes = fs::path(RTX_SOURCE_DIR) / "examples/three-crudes";

CaseData three_crudes() {
  Result<CaseData> r = read_case(kThreeCrudes);
  EXPECT_EQ(r.message(), "");
  EXPECT_TRUE(r.ok());
  return r ? std::move(r).value() : CaseData{};
}

std::size_t index_of(const std::vector<std::string>& ids, const std::string& id) {
  return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

TEST(CaseData, ReadsTheThreeCrudeExampleAsARunReadsIt) {
  const CaseData d = three_crudes();
  ASSERT_EQ(d.comp_ids.size(), 41u);
  EXPECT_EQ(d.comp_ids[11], "PC100F");
  EXPECT_FALSE(d.pseudo[10]);
  EXPECT_TRUE(d.pseudo[11]);
  EXPECT_DOUBLE_EQ(d.host_sg[11], 0.655);
  ASSERT_EQ(d.props.size(), 4u);
  EXPECT_EQ(d.props[0].name, "SULFUR");
  EXPECT_EQ(d.props[0].basis, Basis::mass);
  EXPECT_EQ(d.props[0].index, "linear");
  EXPECT_TRUE(d.config_found);
  EXPECT_TRUE(d.config_ok);
  EXPECT_DOUBLE_EQ(d.total_flow, 250.0);
  EXPECT_EQ(d.flow_units, "KMOL/HR");
  EXPECT_EQ(d.blend_block, "MIXER");
  EXPECT_EQ(d.comp_basis, "VOLF");

  ASSERT_EQ(d.crudes.size(), 3u);
  const CrudeData& arab = d.crudes[0];
  EXPECT_EQ(arab.entry, 1);
  EXPECT_EQ(arab.name, "Arab Light");  // as the crude list writes it
  EXPECT_EQ(arab.file, "ARABLT.TBL");
  EXPECT_DOUBLE_EQ(arab.flow, 50.0);
  EXPECT_TRUE(arab.read_ok);
  EXPECT_EQ(d.crudes[1].name, "Brent");
  EXPECT_EQ(d.crudes[2].name, "Maya");
  EXPECT_DOUBLE_EQ(d.crudes[2].flow, 20.0);
  const std::size_t pc100 = index_of(d.comp_ids, "PC100F");
  EXPECT_DOUBLE_EQ(arab.vpct[pc100], 0.668);
  EXPECT_DOUBLE_EQ(arab.vpct[0], 0.020);
  ASSERT_EQ(arab.props.size(), 4u);
  for (const CrudeData& c : d.crudes) {
    EXPECT_NEAR(std::accumulate(c.vpct.begin(), c.vpct.end(), 0.0), 100.0, 0.5) << c.name;
    EXPECT_EQ(c.vpct.size(), 41u);
    EXPECT_EQ(c.props[0].size(), 41u);
  }
}

TEST(CaseData, WritesNothingIntoTheFolder) {
  const std::string dir = testsupport::make_temp_dir("casedata");
  fs::copy(kThreeCrudes, dir, fs::copy_options::recursive);
  std::set<std::string> before, after;
  for (const auto& e : fs::directory_iterator(dir)) before.insert(e.path().filename());
  const fs::path cwd = fs::current_path();
  const Result<CaseData> r = read_case(dir);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(fs::current_path(), cwd);
  for (const auto& e : fs::directory_iterator(dir)) after.insert(e.path().filename());
  EXPECT_EQ(before, after);
  fs::remove_all(dir);
}

TEST(CaseData, ACaseWithoutHostJsonIsNotLoaded) {
  const std::string dir = testsupport::make_temp_dir("casedata-empty");
  const Result<CaseData> r = read_case(dir);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.message().find("host.json"), std::string::npos) << r.message();
  fs::remove_all(dir);
}

// The blend's whole-crude SG is the crudes' mass over their volume, and its
// mass-weighted sulfur is the crudes' sulfur weighted by their mass shares.
TEST(Summary, WholeCrudeIdentitiesOnTheThreeCrudeExample) {
  const CaseData d = three_crudes();
  const Summary s = summarize(d, configured_flows(d));
  ASSERT_EQ(s.crudes.size(), 3u);
  double volume = 0.0, mass = 0.0, vshare = 0.0, mshare = 0.0, nshare = 0.0, sulfur = 0.0;
  for (std::size_t k = 0; k < 3; ++k) {
    const WholeCrude& c = s.crudes[k];
    volume += c.volume_share;
    mass += c.volume_share * c.sg;
    vshare += c.volume_share;
    mshare += c.mass_share;
    nshare += c.mole_share;
    sulfur += c.mass_share * c.props[0];
    EXPECT_NEAR(c.api, 141.5 / c.sg - 131.5, 1e-12);
  }
  EXPECT_NEAR(s.blend.sg, mass / volume, 1e-12);
  // The same from the assays directly: flow times volume percent times SG.
  double v_sum = 0.0, m_sum = 0.0;
  for (const CrudeData& c : d.crudes) {
    for (std::size_t i = 0; i < c.vpct.size(); ++i) {
      v_sum += c.flow * c.vpct[i];
      m_sum += c.flow * c.vpct[i] * c.spgr[i];
    }
  }
  EXPECT_NEAR(s.blend.sg, m_sum / v_sum, 1e-12);
  EXPECT_NEAR(s.blend.sg, 0.8492, 1e-4);
  EXPECT_NEAR(s.blend.props[0], sulfur, 1e-12);
  EXPECT_NEAR(vshare, 1.0, 1e-12);
  EXPECT_NEAR(mshare, 1.0, 1e-12);
  EXPECT_NEAR(nshare, 1.0, 1e-12);
  EXPECT_NEAR(s.crudes[0].volume_share, 0.5, 1e-3);
  EXPECT_EQ(s.blend.name, "BLEND");
  EXPECT_GT(s.crudes[2].props[0], s.crudes[1].props[0]);  // Maya is sourer than Brent
}

}  // namespace

namespace rules {

namespace fs = std::filesystem;
using namespace rtx::api;

const fs::path kRulesBlend = fs::path(RTX_SOURCE_DIR) / "tests/cases/rules-blend";

// The case's blending rules give each property its basis and index, and the
// summary's blend per component is what the run wrote into the host (the
// case's expected host.after.json) bit for bit, values outside an index's
// domain counting as missing in both.
TEST(Summary, BlendsEachPropertyByItsConfiguredRuleAsTheRunDoes) {
  const Result<CaseData> r = read_case(kRulesBlend);
  ASSERT_TRUE(r.ok()) << r.message();
  const CaseData& d = *r;
  const struct {
    const char* name;
    Basis basis;
    const char* index;
  } want[] = {{"SULFUR", Basis::mole, "linear"},   {"NITROGEN", Basis::mass, "linear"},
              {"CETANE", Basis::volume, "linear"}, {"VISC", Basis::mass, "refutas"},
              {"POUR", Basis::volume, "pour"},     {"FLASH", Basis::volume, "flash"},
              {"RVP", Basis::volume, "rvp"}};
  ASSERT_EQ(d.props.size(), std::size(want));
  for (std::size_t p = 0; p < d.props.size(); ++p) {
    EXPECT_EQ(d.props[p].name, want[p].name);
    EXPECT_EQ(d.props[p].basis, want[p].basis) << want[p].name;
    EXPECT_EQ(d.props[p].index, want[p].index) << want[p].name;
  }

  const Summary s = summarize(d, configured_flows(d));
  const nlohmann::json after = nlohmann::json::parse(
      testsupport::read_file((kRulesBlend / "expected/host.after.json").string()));
  const nlohmann::json& curves = after["streams"][0]["curves"];
  for (std::size_t p = 0; p < d.props.size(); ++p) {
    // The curves hold the pseudocomponents PC1 and PC2, components 2 and 3.
    for (std::size_t i = 0; i < 2; ++i) {
      const double run = curves[want[p].name][i].get<double>();
      EXPECT_EQ(s.blend_props[p][i + 1], run) << want[p].name << i;
    }
  }
  // Whole crude: the refutas blend of the crudes' whole-crude viscosities
  // lies far below their mass average.
  const std::size_t visc = 3;
  EXPECT_LT(s.blend.props[visc], 0.5 * (s.crudes[0].props[visc] + s.crudes[1].props[visc]));
  EXPECT_TRUE(std::isnan(to_index("refutas", 0.1)));
  EXPECT_DOUBLE_EQ(from_index("REFUTAS", to_index("refutas", 5.0)), 5.0);
  EXPECT_EQ(to_index("nonsense", 0.1), 0.1);
}

// The blend without one crude is the blend the other crudes give on their
// own (that crude's flow 0), under every rule and index; with no other
// crude giving the property there is none.
TEST(Summary, BlendWithoutACrudeIsTheBlendOfTheOthers) {
  for (const fs::path& folder : {kRulesBlend, fs::path(RTX_SOURCE_DIR) / "examples/three-crudes"}) {
    const Result<CaseData> r = read_case(folder);
    ASSERT_TRUE(r.ok()) << r.message();
    const CaseData& d = *r;
    const Summary s = summarize(d, configured_flows(d));
    ASSERT_EQ(s.blend_without.size(), d.crudes.size());
    for (std::size_t k = 0; k < d.crudes.size(); ++k) {
      std::vector<double> flows = configured_flows(d);
      flows[k] = 0.0;
      const Summary others = summarize(d, flows);
      for (std::size_t p = 0; p < d.props.size(); ++p) {
        bool other_gives = false;
        for (std::size_t j = 0; j < d.crudes.size(); ++j)
          other_gives = other_gives || (j != k && !std::isnan(s.crudes[j].props[p]));
        const double want = other_gives ? others.blend.props[p] : NAN;
        const double got = s.blend_without[k][p];
        const std::string where = folder.filename().string() + " without crude " +
                                  std::to_string(k) + ": " + d.props[p].name;
        if (std::isnan(want)) {
          EXPECT_TRUE(std::isnan(got)) << where << " = " << got;
        } else {
          EXPECT_NEAR(got, want, 1e-9 * std::abs(want)) << where;
        }
      }
    }
  }
}

// The names that suggest an index; a property under its index is not among
// the linearly blended ones, one blended linearly is.
// Asked only where the blend gives each property a value, summarize gives
// every other figure as it does in full, and NaN exactly where the full
// blend has one: on cases with every blending index, an unblended
// pseudocomponent and values missing here and there, at the configured
// flows and with one crude left out.
TEST(Summary, WhereGivenHasTheFullBlendsGapsAndEverythingElse) {
  auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
  for (const char* folder :
       {"examples/three-crudes", "examples/real-crudes", "tests/cases/rules-blend",
        "tests/cases/assay-table-quirks", "tests/cases/blend-unsupplied-property"}) {
    SCOPED_TRACE(folder);
    const Result<CaseData> r = read_case(fs::path(RTX_SOURCE_DIR) / folder);
    ASSERT_TRUE(r.ok()) << r.message();
    std::vector<double> flows = configured_flows(*r);
    std::size_t given = 0;  // values the full blend gives
    for (const bool one_left_out : {false, true}) {
      if (one_left_out) flows[0] = 0.0;
      const Summary full = summarize(*r, flows);
      const Summary gaps = summarize(*r, flows, PerComponent::where_given);
      ASSERT_EQ(gaps.blend_props.size(), full.blend_props.size());
      for (std::size_t p = 0; p < full.blend_props.size(); ++p) {
        ASSERT_EQ(gaps.blend_props[p].size(), full.blend_props[p].size());
        for (std::size_t i = 0; i < full.blend_props[p].size(); ++i) {
          EXPECT_EQ(std::isnan(gaps.blend_props[p][i]), std::isnan(full.blend_props[p][i]))
              << p << " " << i;
          given += std::isnan(full.blend_props[p][i]) ? 0 : 1;
        }
      }
      EXPECT_TRUE(std::equal(full.blend_vpct.begin(), full.blend_vpct.end(),
                             gaps.blend_vpct.begin(), gaps.blend_vpct.end(), same));
      EXPECT_TRUE(std::equal(full.blend_sg.begin(), full.blend_sg.end(), gaps.blend_sg.begin(),
                             gaps.blend_sg.end(), same));
      EXPECT_TRUE(std::equal(full.blend.props.begin(), full.blend.props.end(),
                             gaps.blend.props.begin(), gaps.blend.props.end(), same));
      EXPECT_TRUE(same(full.blend.sg, gaps.blend.sg));
    }
    EXPECT_GT(given, 0u);
  }
}

TEST(Summary, NamesThatSuggestAnIndex) {
  EXPECT_EQ(suggested_index("VISC50"), rtx::BlendIndex::refutas);
  EXPECT_EQ(suggested_index("visc"), rtx::BlendIndex::refutas);
  EXPECT_EQ(suggested_index("POURPT"), rtx::BlendIndex::pour);
  EXPECT_EQ(suggested_index("FLASH"), rtx::BlendIndex::flash);
  EXPECT_EQ(suggested_index("RVP"), rtx::BlendIndex::rvp);
  EXPECT_FALSE(suggested_index("VIS").has_value());
  EXPECT_FALSE(suggested_index("SULFUR").has_value());
  EXPECT_FALSE(suggested_index("FLAS").has_value());

  CaseData d;
  d.props = {{"SULFUR", Basis::mass, "linear"},
             {"VISC50", Basis::mass, "refutas"},
             {"VISC100", Basis::mass, "linear"},
             {"RVP", Basis::volume, "linear"}};
  EXPECT_EQ(linear_but_suggested(d), (std::vector<std::size_t>{2, 3}));
}

}  // namespace rules
