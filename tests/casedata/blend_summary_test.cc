// The whole-crude summary a completed run writes, through the runner on a
// copy of the three-crude example: the blend's figures against what the
// module wrote into the host, and the files a failed run does not get; and
// the summary of a small hand-made case at the edges of its arithmetic.
#include "blend_summary.h"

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

class BlendSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::make_temp_dir("blend-summary");
    dir_ = root_ + "/three-crudes";
    fs::copy(fs::path(RTX_SOURCE_DIR) / "examples/three-crudes", dir_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_, dir_;
};

TEST_F(BlendSummary, CompletedRunWritesTheWholeCrudeFiguresOfCrudesAndBlend) {
  const testsupport::HostRun r = testsupport::run_host({"run", "--crude-columns", dir_});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("\nwhole crude:\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  BLEND                 100.00  100.00  100.00  0.84920   35.13"),
            std::string::npos)
      << r.out;
  const json s = json::parse(read_file(dir_ + "/blend_summary.json"));
  const json after = json::parse(read_file(dir_ + "/host.after.json"));
  EXPECT_EQ(s["case"], "three-crudes");
  EXPECT_EQ(s["outcome"], "completed");
  EXPECT_EQ(s["flow_units"], "KMOL/HR");
  EXPECT_EQ(s["properties"][0]["name"], "SULFUR");
  EXPECT_EQ(s["properties"][0]["basis"], "mass");
  // The units host.json names, and host.after.json keeps.
  for (const auto& [p, unit] : {std::pair{0, "wt %"}, {1, "cSt"}, {2, "degF"}, {3, "wt ppm"}}) {
    EXPECT_EQ(s["properties"][p]["unit"], unit) << p;
  }
  EXPECT_EQ(after["property_units"]["VISC"], "cSt");
  ASSERT_EQ(s["components"].size(), 30u);
  EXPECT_EQ(s["components"][0], "PC100F");
  ASSERT_EQ(s["crudes"].size(), 3u);
  EXPECT_EQ(s["crudes"][2]["name"], "Maya");
  EXPECT_EQ(s["crudes"][2]["file"], "MAYA.TBL");

  // Per pseudocomponent, the blend's SG and sulfur are what the run wrote
  // into the host, and equal the crudes' values weighted by volume and by
  // mass (flow times volume percent times SG).
  const json& blend = s["blend"]["per_component"];
  const json& curve = after["streams"][0]["curves"]["SULFUR"];
  for (std::size_t i = 0; i < 30; ++i) {
    const json& comp = after["components"][11 + i];
    EXPECT_EQ(blend["sg"][i].get<double>(), comp["sg"].get<double>()) << i;
    EXPECT_EQ(blend["mw"][i].get<double>(), comp["mw"].get<double>()) << i;
    EXPECT_EQ(blend["SULFUR"][i].get<double>(), curve[i].get<double>()) << i;
    double vol = 0, mass = 0, sulfur = 0, flow = 0, vflow = 0;
    for (const json& c : s["crudes"]) {
      const double f = c["flow"], v = c["per_component"]["vpct"][i],
                   sg = c["per_component"]["sg"][i];
      vol += f * v;
      mass += f * v * sg;
      sulfur += f * v * sg * c["per_component"]["SULFUR"][i].get<double>();
      flow += f;
      vflow += f * v;
    }
    EXPECT_NEAR(blend["sg"][i].get<double>(), mass / vol, 1e-12) << i;
    EXPECT_NEAR(blend["SULFUR"][i].get<double>(), sulfur / mass, 1e-12) << i;
    EXPECT_NEAR(blend["vpct"][i].get<double>(), vflow / flow, 1e-12) << i;
  }

  // Whole crude: the blend's SG is the volume-weighted crudes' mass over
  // volume, its sulfur the crudes' weighted by their mass shares, and each
  // crude's contribution its part of the blend's mass and sulfur.
  double sg = 0, sulfur = 0, mass_parts = 0, sulfur_parts = 0;
  for (const json& c : s["crudes"]) {
    sg += c["volume_share"].get<double>() * c["sg"].get<double>();
    sulfur += c["mass_share"].get<double>() * c["properties"]["SULFUR"].get<double>();
    mass_parts += c["contribution"]["mass"].get<double>();
    sulfur_parts += c["contribution"]["SULFUR"].get<double>();
  }
  EXPECT_NEAR(s["blend"]["sg"].get<double>(), sg, 1e-12);
  EXPECT_NEAR(s["blend"]["properties"]["SULFUR"].get<double>(), sulfur, 1e-12);
  EXPECT_NEAR(mass_parts, 1.0, 1e-12);
  // POUR blends linearly, but its values have both signs: its parts are
  // no shares (they would be -75 % and +175 %), the blend's value without
  // each crude tells instead.
  for (const json& c : s["crudes"]) {
    EXPECT_TRUE(c["contribution"]["POUR"].is_null()) << c["name"];
    EXPECT_TRUE(c["blend_without"]["POUR"].is_number()) << c["name"];
  }
  EXPECT_NEAR(sulfur_parts, 1.0, 1e-12);
  const double blend_sg = s["blend"]["sg"];
  EXPECT_NEAR(s["blend"]["api"].get<double>(), 141.5 / blend_sg - 131.5, 1e-12);

  const std::vector<std::string> csv =
      testsupport::split_lines(read_file(dir_ + "/blend_summary.csv"));
  ASSERT_EQ(csv.size(), 5u);
  EXPECT_EQ(csv[0],
            "name,entry,file,flow,volume_share,mass_share,mole_share,sg,api,mw,SULFUR,VISC,POUR,"
            "NITROGEN");
  EXPECT_EQ(csv[3].rfind("Maya,3,MAYA.TBL,20,", 0), 0u) << csv[3];
  EXPECT_EQ(csv[4].rfind("BLEND,,,100,1,1,1,", 0), 0u) << csv[4];
}

// Each crude's own values per pseudocomponent only with --crude-columns:
// otherwise the summary is the same, and its record of the files the run
// read tells a reader whether the case still holds those values.
TEST_F(BlendSummary, CrudeColumnsOnlyOnRequestBesideTheRecordOfTheFilesRead) {
  ASSERT_EQ(testsupport::run_host({"run", dir_}).rc, 0);
  const json plain = json::parse(read_file(dir_ + "/blend_summary.json"));
  const std::string csv = read_file(dir_ + "/blend_summary.csv");
  ASSERT_EQ(testsupport::run_host({"run", dir_, "--crude-columns"}).rc, 0);
  json columns = json::parse(read_file(dir_ + "/blend_summary.json"));
  EXPECT_EQ(read_file(dir_ + "/blend_summary.csv"), csv);
  ASSERT_EQ(columns["crudes"].size(), 3u);
  for (json& c : columns["crudes"]) {
    EXPECT_EQ(c["per_component"]["vpct"].size(), 30u);
    c.erase("per_component");
  }
  EXPECT_EQ(columns, plain);
  EXPECT_EQ(plain["blend"]["per_component"]["vpct"].size(), 30u);

  // The record: each file as the module named it, with its size.
  const json& reads = plain["inputs"]["reads"];
  ASSERT_EQ(reads.size(), 5u);
  const char* on_disk[] = {"assaycfg.ini", "blendcfg.ini", "arablt.tbl", "brent.tbl", "maya.tbl"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(reads[i]["error"], 0) << i;
    EXPECT_EQ(reads[i]["bytes"].get<std::uintmax_t>(), fs::file_size(dir_ + "/" + on_disk[i])) << i;
    EXPECT_EQ(reads[i]["digest"].get<std::string>().size(), 16u) << i;
  }
  EXPECT_EQ(reads[4]["name"], "MAYA.TBL");
  EXPECT_EQ(plain["inputs"]["exists"]["MAYA.TBL"], true);

  // Read back, it matches a read of the case now, until an assay changes
  // in one byte (its size kept).
  std::string error;
  const auto record = hostsim::casedata::summary_inputs(plain, error);
  ASSERT_TRUE(record) << error;
  auto changed_now = [&] {
    const auto now = rtx::api::read_case(dir_);
    EXPECT_TRUE(now) << now.message();
    return now ? hostsim::casedata::changed_since_summary(*record, now->inputs) : std::string();
  };
  EXPECT_EQ(changed_now(), "");
  std::string maya = read_file(dir_ + "/maya.tbl");
  const std::size_t digit = maya.find_last_of("123456789");
  maya[digit] = maya[digit] == '9' ? '8' : static_cast<char>(maya[digit] + 1);
  testsupport::write_file(dir_ + "/maya.tbl", maya);
  EXPECT_EQ(changed_now(), "MAYA.TBL");

  // A record that is not there or not of its form is named.
  const struct {
    const char* what;
    const char* inputs;  // nullptr: none
    const char* error;
  } bad[] = {
      {"none", nullptr, "inputs: missing or not an object"},
      {"no reads", R"({"exists": {}})", "inputs.reads: missing or not a list"},
      {"short digest",
       R"({"reads": [{"name": "a", "error": 0, "bytes": 1, "digest": "12"}], "exists": {}})",
       "inputs.reads[0].digest: missing or not 16 hexadecimal digits"},
      {"negative size",
       R"({"reads": [{"name": "a", "error": 0, "bytes": -1, "digest": "0123456789abcdef"}],
           "exists": {}})",
       "inputs.reads[0].bytes: missing or not a count"},
  };
  for (const auto& row : bad) {
    json s = plain;
    s.erase("inputs");
    if (row.inputs != nullptr) s["inputs"] = json::parse(row.inputs);
    EXPECT_FALSE(hostsim::casedata::summary_inputs(s, error)) << row.what;
    EXPECT_EQ(error, row.error) << row.what;
  }
}

TEST_F(BlendSummary, NoSummaryOptionLeavesItOut) {
  const testsupport::HostRun r = testsupport::run_host({"run", "--no-summary", dir_});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.rfind("outcome: completed\n", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("whole crude"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ + "/blend_summary.json"));
  EXPECT_FALSE(fs::exists(dir_ + "/blend_summary.csv"));
}

TEST_F(BlendSummary, FailedRunWritesNoSummary) {
  fs::remove(dir_ + "/maya.tbl");
  const testsupport::HostRun r = testsupport::run_host({"run", "--no-check", dir_});
  EXPECT_EQ(r.out.rfind("outcome: blend failure\n", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("whole crude"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir_ + "/blend_summary.json"));
  EXPECT_FALSE(fs::exists(dir_ + "/blend_summary.csv"));
}

// A run that does not leave a summary of its own leaves none of an earlier
// run either: after a failed run, after one whose host.after.json could
// not be written (whose old host state the report must not show beside the
// new blend), and after one told to write none.
TEST_F(BlendSummary, NoRunLeavesAnEarlierRunsSummaryBesideItsOutputs) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* removed;  // a file of the case removed for the second run
    std::vector<std::string> env;
    int rc;
    std::string err;  // DIR: the case folder
    int report_rc;    // 0: a page of the failed run; 2: no summary of a completed run
  } rows[] = {
      {"blend failure",
       {},
       "maya.tbl",
       {},
       4,
       "assay-host: blend failure (an assay file missing or unreadable, or a property no assay "
       "gives): see DIR/unit6.log and DIR/history.log; 'assay-host check DIR' names file, line "
       "and column\n",
       0},
      {"host.after.json cannot be written (the earlier run's stays)",
       {},
       nullptr,
       {"ASSAY_HOST_FAULTS=host.after.json:write:ENOSPC"},
       1,
       "assay-host: DIR/host.after.json: cannot be written: No space left on device\n",
       2},
      {"--no-summary", {"--no-summary"}, nullptr, {}, 0, "", 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir_);
    fs::copy(fs::path(RTX_SOURCE_DIR) / "examples/three-crudes", dir_, fs::copy_options::recursive);
    ASSERT_EQ(testsupport::run_host({"run", dir_}).rc, 0);
    ASSERT_TRUE(fs::exists(dir_ + "/blend_summary.json"));
    if (row.removed != nullptr) fs::remove(dir_ + "/" + row.removed);
    std::vector<std::string> args = {"run", "--no-check"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.push_back(dir_);
    const testsupport::HostRun r = testsupport::run_host(args, row.env);
    std::string err = row.err;
    for (std::size_t at; (at = err.find("DIR")) != std::string::npos;) err.replace(at, 3, dir_);
    EXPECT_EQ(r.rc, row.rc) << r.err;
    EXPECT_EQ(r.err, err);
    EXPECT_FALSE(fs::exists(dir_ + "/blend_summary.json"));
    EXPECT_FALSE(fs::exists(dir_ + "/blend_summary.csv"));
    // The report finds no summary to pair with this run's outputs.
    EXPECT_EQ(testsupport::run_host({"report", dir_}).rc, row.report_rc);
  }
}

// --summary-rows writes the same whole-crude rows and no per-component
// file (an earlier run's goes); the blend's row reads back to the very
// numbers blend_summary.json holds.
TEST_F(BlendSummary, RowsAloneAreTheFullSummarysRowsAndReadBackExactly) {
  ASSERT_EQ(testsupport::run_host({"run", dir_}).rc, 0);
  const std::string csv = read_file(dir_ + "/blend_summary.csv");
  const json full = json::parse(read_file(dir_ + "/blend_summary.json"));
  const testsupport::HostRun r = testsupport::run_host({"run", dir_, "--summary-rows"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(read_file(dir_ + "/blend_summary.csv"), csv);
  EXPECT_FALSE(fs::exists(dir_ + "/blend_summary.json"));

  std::string error;
  const auto row = hostsim::casedata::read_blend_row(dir_, error);
  ASSERT_TRUE(row) << error;
  const json& b = full["blend"];
  EXPECT_EQ(row->name, "BLEND");
  EXPECT_EQ(row->sg, b["sg"].get<double>());
  EXPECT_EQ(row->api, b["api"].get<double>());
  EXPECT_EQ(row->mw, b["mw"].get<double>());
  ASSERT_EQ(row->properties.size(), b["properties"].size());
  for (const auto& [name, v] : b["properties"].items()) {
    ASSERT_EQ(row->properties.count(name), 1u) << name;
    if (v.is_null())
      EXPECT_TRUE(std::isnan(row->properties.at(name))) << name;
    else
      EXPECT_EQ(row->properties.at(name), v.get<double>()) << name;
  }
}

TEST_F(BlendSummary, BlendRowOfQuotedNamesAndDamagedFiles) {
  using hostsim::casedata::read_blend_row;
  std::string error;
  testsupport::write_file(dir_ + "/blend_summary.csv",
                          "name,entry,file,flow,volume_share,mass_share,mole_share,sg,api,mw,"
                          "\"S,1\",\"Q\"\"X\",V\n"
                          "\"Crude, \"\"one\"\"\",1,A.TBL,1,1,1,1,0.9,25.72,300,1,2,3\n"
                          "BLEND,,,1,1,1,1,0.9,25.722222222222229,300,0.5,,1e-300\n");
  const auto row = read_blend_row(dir_, error);
  ASSERT_TRUE(row) << error;
  EXPECT_EQ(row->api, 25.722222222222229);
  EXPECT_EQ(row->properties.at("S,1"), 0.5);
  EXPECT_TRUE(std::isnan(row->properties.at("Q\"X")));
  EXPECT_EQ(row->properties.at("V"), 1e-300);

  const struct {
    const char* text;
    const char* error;
  } damaged[] = {
      {"", "no blend row"},
      {"name,entry,file,flow,volume_share,mass_share,mole_share,sg,api,mw\n", "no blend row"},
      {"a,b\nBLEND,1\n", "not a blend summary's rows"},
      {"name,entry,file,flow,volume_share,mass_share,mole_share,sg,api,mw,S\n"
       "BLEND,,,1,1,1,1,0.9,x,300,1\n",
       "not a number"},
  };
  for (const auto& d : damaged) {
    testsupport::write_file(dir_ + "/blend_summary.csv", d.text);
    EXPECT_FALSE(read_blend_row(dir_, error)) << d.text;
    EXPECT_NE(error.find(d.error), std::string::npos) << error;
  }
  fs::remove(dir_ + "/blend_summary.csv");
  EXPECT_FALSE(read_blend_row(dir_, error));
  EXPECT_NE(error.find("the run wrote none"), std::string::npos) << error;
}

// Three pseudocomponents; the first has no volume in the one crude (so the
// run leaves its old values in the host) and an MW of 0.
rtx::api::CaseData first_component_without_volume() {
  using namespace rtx::api;
  CaseData d;
  d.comp_ids = {"PC1", "PC2", "PC3"};
  d.pseudo = {true, true, true};
  d.host_sg = {0.7, 0.8, 0.9};
  d.host_mw = {90.0, 180.0, 270.0};
  d.props = {{"SULFUR", Basis::mass, "linear"}};
  d.blend_stream = "CRUDE";
  d.total_flow = 100.0;
  CrudeData c;
  c.entry = 1;
  c.name = "Only";
  c.file = "ONLY.TBL";
  c.flow = 100.0;
  c.read_ok = true;
  c.vpct = {NAN, 40.0, 60.0};
  c.spgr = {0.75, 0.85, 0.95};
  c.molw = {0.0, 200.0, 300.0};
  c.props = {{NAN, 1.0, 2.0}};
  d.crudes = {c};
  return d;
}

// A component without volume weighs nothing, whatever its MW: an MW of 0
// gives it no 0/0 moles.
TEST(SummaryOfAHandMadeCase, AComponentWithoutVolumeAddsNoMolesWhateverItsMw) {
  using namespace hostsim::casedata;
  using namespace rtx::api;
  const Summary s = summarize(first_component_without_volume(), {100.0});
  EXPECT_DOUBLE_EQ(s.crudes[0].mole_share, 1.0);
  const double mass = 40.0 * 0.85 + 60.0 * 0.95;
  EXPECT_DOUBLE_EQ(s.blend.mw, mass / (40.0 * 0.85 / 200.0 + 60.0 * 0.95 / 300.0));
  EXPECT_TRUE(std::isnan(s.blend_mw[0]));
}

// The blend's values per pseudocomponent are the curve values at each
// pseudocomponent's own place, also after one the run did not blend.
TEST(SummaryOfAHandMadeCase, CurveValuesLineUpAfterAnUnblendedPseudocomponent) {
  using namespace hostsim::casedata;
  using namespace rtx::api;
  const CaseData d = first_component_without_volume();
  const Summary s = summarize(d, {100.0});
  hostsim::CaseModel after;
  after.properties = {"SULFUR"};
  for (std::size_t i = 0; i < 3; ++i)
    after.components.push_back(testsupport::component(d.comp_ids[i].c_str(), true,
                                                      0.5 + 0.1 * static_cast<double>(i), 100.0));
  hostsim::Stream stream;
  stream.name = "CRUDE";
  stream.has_curves = true;
  stream.curves = {{9.0, 1.5, 2.5}};  // 9: the host's old value of PC1
  after.streams = {stream};
  const json j = json::parse(blend_summary_json("hand-made", d, s, after));
  EXPECT_EQ(j["blend"]["per_component"]["SULFUR"], json::parse("[null, 1.5, 2.5]"));
  EXPECT_EQ(j["blend"]["per_component"]["sg"], json::parse("[null, 0.6, 0.7]"));
}

// The table's cells are what printf's %*.*f gives (cut at 63 characters),
// for values at the edges: no value, infinities, a negative zero, halves
// that round either way, one too wide for its column, one of 300 digits.
TEST(SummaryTable, CellsAreThoseOfPrintfsFixedForm) {
  using namespace rtx::api;
  CaseData data;
  data.props = {{"SULFUR", Basis::mass, "linear"}};
  const double values[] = {NAN,    INFINITY, -INFINITY,   -0.0,  0.00005,
                           2.5e-5, 1.00005,  123456789.0, 1e300, -3.14159265};
  Summary s;
  for (const double v : values) {
    WholeCrude w;
    w.name = "C";
    w.volume_share = w.mass_share = w.mole_share = v;
    w.sg = w.api = w.mw = v;
    w.props = {v};
    s.crudes.push_back(w);
  }
  s.blend = s.crudes.front();
  s.blend.name = "BLEND";
  auto cell = [](double v, int width, int decimals) {
    char buf[64];
    if (!std::isfinite(v))
      std::snprintf(buf, sizeof buf, "%*s", width, std::isnan(v) ? "-" : (v > 0 ? "inf" : "-inf"));
    else
      std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return std::string(buf);
  };
  std::string want = "whole crude:\n";
  want += "  crude                  vol %  mass %   mol %       sg     api       mw      SULFUR\n";
  auto row = [&](const WholeCrude& w) {
    want += "  " + w.name + std::string(20 - w.name.size(), ' ') +
            cell(100.0 * w.volume_share, 8, 2) + cell(100.0 * w.mass_share, 8, 2) +
            cell(100.0 * w.mole_share, 8, 2) + cell(w.sg, 9, 5) + cell(w.api, 8, 2) +
            cell(w.mw, 9, 2) + " " + cell(w.props[0], 11, 4) + "\n";
  };
  for (const WholeCrude& w : s.crudes) row(w);
  row(s.blend);
  EXPECT_EQ(hostsim::casedata::blend_summary_table(data, s), want);
}

}  // namespace
