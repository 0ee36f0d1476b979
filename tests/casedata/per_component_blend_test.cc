// The library's blend per component is what a run of the module writes
// into the host, bit for bit: both go through one blend kernel, the
// library over the values the readers stored. A copy of the three-crude
// example under mixed bases and blending indices, with an entry after a
// gap and assays that leave out volume percents, SGs, MWs and property
// values, give the missing-value mark, values at or below the missing
// limit and values outside an index's domain.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/rtxassay.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::read_file;
using testsupport::write_file;

// The assay table's line of component id under property prop given the
// value text instead (no text: the line left out).
void set_assay_value(const std::string& path, const std::string& prop, const std::string& id,
                     const std::string& value) {
  const std::vector<std::string> lines = testsupport::split_lines(read_file(path));
  std::string out;
  bool in_table = false, changed = false;
  for (const std::string& line : lines) {
    if (line.starts_with("**** PROPERTY")) in_table = line == "**** PROPERTY (" + prop + ")";
    if (in_table && line.starts_with("  ** COMP " + id + " ")) {
      changed = true;
      if (value.empty()) continue;
      out += line.substr(0, 18) + " " + value + "\n";
      continue;
    }
    out += line + "\n";
  }
  ASSERT_TRUE(changed) << path << " " << prop << " " << id;
  write_file(path, out);
}

class PerComponentBlend : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::make_temp_dir("per-component-blend");
    dir_ = root_ + "/case";
    fs::copy(fs::path(RTX_SOURCE_DIR) / "examples/three-crudes", dir_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_, dir_;
};

TEST_F(PerComponentBlend, SummaryEqualsWhatTheRunWroteBitForBit) {
  std::string cfg = read_file(dir_ + "/blendcfg.ini");
  cfg += "CRUDE 5 IN BLEND = Brent\nCRUDE 5 FLOW RATE = 7.5\n";
  cfg += "BLEND BASIS = SULFUR MOLE\nBLEND INDEX = VISC REFUTAS\n";
  cfg += "BLEND INDEX = POUR POUR\nBLEND BASIS = POUR VOLUME\n";
  write_file(dir_ + "/blendcfg.ini", cfg);
  const std::string arab = dir_ + "/arablt.tbl", maya = dir_ + "/maya.tbl",
                    brent = dir_ + "/brent.tbl";
  set_assay_value(arab, "VPCT", "PC130F", "");  // counts as 0
  set_assay_value(arab, "SPGR", "PC160F", "");  // the host's SG
  set_assay_value(maya, "MOLW", "PC190F", "");  // the host's MW
  set_assay_value(maya, "SULFUR", "PC220F", "");
  set_assay_value(brent, "SULFUR", "PC220F", "-9999.0");
  set_assay_value(arab, "NITROGEN", "PC250F", "-995.0");
  set_assay_value(maya, "VISC", "PC280F", "0.1");  // outside the Refutas index's domain
  set_assay_value(brent, "POUR", "PC310F", "-990.0");
  // Without volume in any crude: not blended.
  for (const std::string& f : {arab, maya, brent}) set_assay_value(f, "VPCT", "PC970F", "0.0");
  // No crude gives PC940F a sulfur.
  for (const std::string& f : {arab, maya, brent}) set_assay_value(f, "SULFUR", "PC940F", "");

  const testsupport::HostRun run = testsupport::run_host({"run", dir_, "--no-check"});
  ASSERT_EQ(run.rc, 0) << run.out << run.err;
  const json before = json::parse(read_file(dir_ + "/host.json"));
  const json after = json::parse(read_file(dir_ + "/host.after.json"));
  const json& curves = after["streams"][0]["curves"];

  const rtx::api::Result<rtx::api::CaseData> r = rtx::api::read_case(dir_);
  ASSERT_TRUE(r.ok()) << r.message();
  const rtx::api::CaseData& d = *r;
  ASSERT_EQ(d.crudes.size(), 4u);
  ASSERT_EQ(d.props.size(), 4u);
  EXPECT_EQ(d.props[1].name + " " + d.props[1].index, "VISC refutas");
  EXPECT_EQ(d.props[2].name + " " + d.props[2].index, "POUR pour");
  EXPECT_EQ(d.props[0].basis, rtx::api::Basis::mole);
  const rtx::api::Summary s = rtx::api::summarize(d, rtx::api::configured_flows(d));

  std::size_t pseudo = 0, compared = 0, not_given = 0;
  for (std::size_t i = 0; i < d.comp_ids.size(); ++i) {
    if (!d.pseudo[i]) continue;
    const std::size_t at = pseudo++;
    const json& comp = after["components"][i];
    const std::string& id = d.comp_ids[i];
    if (id == "PC970F") {
      EXPECT_TRUE(std::isnan(s.blend_vpct[i]) && std::isnan(s.blend_sg[i]) &&
                  std::isnan(s.blend_mw[i]));
      EXPECT_EQ(comp["sg"], before["components"][i]["sg"]);  // the host's own
      continue;
    }
    EXPECT_EQ(s.blend_sg[i], comp["sg"].get<double>()) << id;
    EXPECT_EQ(s.blend_mw[i], comp["mw"].get<double>()) << id;
    for (std::size_t p = 0; p < d.props.size(); ++p) {
      const double ours = s.blend_props[p][i];
      if (std::isnan(ours)) {
        ++not_given;
        EXPECT_EQ(d.props[p].name + " " + id, "SULFUR PC940F");
        continue;
      }
      EXPECT_EQ(ours, curves[d.props[p].name][at].get<double>()) << d.props[p].name << " " << id;
      ++compared;
    }
  }
  EXPECT_EQ(pseudo, 30u);
  EXPECT_EQ(not_given, 1u);
  EXPECT_EQ(compared, 29u * 4u - 1u);
}

}  // namespace
