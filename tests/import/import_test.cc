// Assay import: unit conversions and correlations against published
// values, the curve's interpolation, the two readers' refusals, the
// characterization's conservation of each cut, and the prediction test
// (the cut-table records characterized from their whole crude alone).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "characterize.h"
#include "closure.h"
#include "correlations.h"
#include "curve.h"
#include "host_json.h"
#include "import_command.h"
#include "import_error.h"
#include "readers.h"
#include "test_support.h"

namespace {

using namespace hostsim::assayimport;
using json = nlohmann::json;

TEST(ImportUnits, ConversionsAndCorrelationsMatchPublishedValues) {
  struct Row {
    const char* what;
    double got, expected, tolerance;
  };
  const std::vector<Row> rows = {
      {"60 °F in K", *kelvin(60.0, "F"), 288.7056, 1e-4},
      {"-40 °C in K", *kelvin(-40.0, "C"), 233.15, 1e-9},
      {"273.15 K in K", *kelvin(273.15, "K"), 273.15, 1e-12},
      {"0.8663 g/mL in kg/m3", *kg_per_m3(0.8663, "g/mL"), 866.3, 1e-9},
      {"0.8663 g/cm^3 in kg/m3", *kg_per_m3(0.8663, "g/cm^3"), 866.3, 1e-9},
      {"796.1 kg/m^3", *kg_per_m3(796.1, "kg/m^3"), 796.1, 1e-12},
      {"10 °API is water at 60 °F", *kg_per_m3(10.0, "API"), kWaterAt60F, 1e-9},
      {"SG 0.8762 is 30.0 °API", api_of_sg(0.8762), 30.0, 0.01},
      {"SG 1 is 10 °API", api_of_sg(1.0), 10.0, 1e-12},
      {"1 mm^2/s is 1 cSt", *centistokes(1.0, "mm^2/s"), 1.0, 1e-12},
      {"1e-6 m^2/s is 1 cSt", *centistokes(1e-6, "m^2/s"), 1.0, 1e-12},
      {"0.013 kg/(m s) is 13 mPa.s", *millipascal_seconds(0.013, "kg/(m s)"), 13.0, 1e-9},
      {"12 mPa.s", *millipascal_seconds(12.0, "mPa.s"), 12.0, 1e-12},
      {"1 cP is 1 mPa.s", *millipascal_seconds(1.0, "cP"), 1.0, 1e-12},
      {"1185.9 ppm in wt %", *weight_percent(1185.9, "ppm"), 0.11859, 1e-12},
      {"0.012 fraction in wt %", *weight_percent(0.012, "fraction"), 1.2, 1e-12},
      {"95 % as a fraction", *fraction(95.0, "%"), 0.95, 1e-12},
      // API MPMS 11.1 Table 54A: crude of 850 kg/m3 at 15 °C, VCF at 30 °C 0.9872.
      {"Table 54A, 850 kg/m3 at 30 °C", density_at(850.0, 288.15, 303.15) / 850.0, 0.9872, 2e-4},
      {"Table 54A, back to 15 °C", density_at(density_at(850.0, 288.15, 303.15), 303.15, 288.15),
       850.0, 1e-6},
      // Watson K of n-decane (Tb 447.3 K, SG 0.7342) is 12.7.
      {"Watson K of n-decane", watson_k(447.3, 0.7342), 12.67, 0.01},
      {"SG at that K", sg_of_watson(447.3, watson_k(447.3, 0.7342)), 0.7342, 1e-12},
      // Riazi-Daubert MW against normal paraffins (Tb K, SG, M): within the
      // correlation's stated 3.5 % average error, 5 % at most.
      {"MW of n-octane", riazi_daubert_mw(398.8, 0.7068) / 114.23, 1.0, 0.05},
      {"MW of n-decane", riazi_daubert_mw(447.3, 0.7342) / 142.28, 1.0, 0.05},
      {"MW of n-hexadecane", riazi_daubert_mw(560.0, 0.7772) / 226.45, 1.0, 0.05},
      {"MW of n-eicosane", riazi_daubert_mw(616.9, 0.7922) / 282.55, 1.0, 0.05},
      // ASTM D341 through Azeri Light VGO's 20 and 50 °C viscosities gives its
      // measured 45.142 cSt at 40 °C.
      {"D341 interpolation", walther(293.15, 138.08, 323.15, 28.931, 313.15), 45.142, 0.01},
      {"D341 inverse", viscosity_of_walther(walther_variable(17191.0)), 17191.0, 1e-6},
  };
  for (const Row& r : rows) EXPECT_NEAR(r.got, r.expected, r.tolerance) << r.what;
  EXPECT_FALSE(kelvin(1.0, "R").has_value());
  EXPECT_FALSE(kg_per_m3(1.0, "lb/ft3").has_value());
  EXPECT_TRUE(riazi_daubert_in_range(447.3, 0.7342));
  EXPECT_FALSE(riazi_daubert_in_range(1000.0, 0.95));
}

TEST(ImportCurve, MonotoneWithoutOvershootAndExtendedByTheStatedRule) {
  // A step in the data: a natural cubic spline overshoots here.
  const std::vector<double> t = {300, 350, 400, 450, 500, 700};
  const std::vector<double> f = {0.1, 0.11, 0.6, 0.61, 0.62, 0.9};
  const CumulativeCurve c(t, f, NAN);
  double last = 0.0;
  for (double x = 200; x <= 1200; x += 0.5) {
    const double y = c(x);
    ASSERT_GE(y, last) << x;
    last = y;
  }
  for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(c(t[i]), f[i], 1e-12);
  for (double x = 300; x <= 350; x += 1) EXPECT_LE(c(x), 0.11 + 1e-12);  // no overshoot
  // Below the first point: the first interval's slope down to 0.
  EXPECT_NEAR(c.initial_k(), 300.0 - 0.1 / (0.01 / 50.0), 1e-9);
  EXPECT_EQ(c(c.initial_k() - 1.0), 0.0);
  // Above the last: the last interval's slope up to 1, unless an end point is given.
  EXPECT_NEAR(c.end_k(), 700.0 + 0.1 / (0.28 / 200.0), 1e-9);
  EXPECT_EQ(c(c.end_k() + 1.0), 1.0);
  EXPECT_EQ(CumulativeCurve(t, f, 800.0).end_k(), 800.0);
}

// A small valid record: a whole crude with a curve and two cuts.
json base_record() {
  return json::parse(R"({
    "metadata": {"name": "Test Crude", "API": 30.0},
    "sub_samples": [
      {"metadata": {"name": "Fresh Oil Sample"},
       "physical_properties": {
         "densities": [{"density": {"value": 0.876, "unit": "g/cm^3"}, "ref_temp": {"value": 15.6, "unit": "C"}}]},
       "distillation_data": {"type": "volume fraction", "cuts": [
         {"fraction": {"value": 10, "unit": "%"}, "vapor_temp": {"value": 100, "unit": "C"}},
         {"fraction": {"value": 50, "unit": "%"}, "vapor_temp": {"value": 300, "unit": "C"}},
         {"fraction": {"value": 90, "unit": "%"}, "vapor_temp": {"value": 550, "unit": "C"}}]},
       "bulk_composition": [{"name": "Sulfur Mass Fraction", "measurement": {"value": 1.5, "unit": "%"}}]},
      {"metadata": {"name": "Light", "boiling_point_range": {"unit": "F", "max_value": 572.0}},
       "cut_volume": {"value": 50.0, "unit": "%"},
       "physical_properties": {
         "densities": [{"density": {"value": 800, "unit": "kg/m^3"}, "ref_temp": {"value": 60, "unit": "F"}}]}},
      {"metadata": {"name": "Heavy", "boiling_point_range": {"unit": "F", "min_value": 572.0}},
       "cut_volume": {"value": 50.0, "unit": "%"}}
    ]})");
}

std::vector<TargetProperty> sulfur_target() {
  rtx::api::PropertyInfo info{"SULFUR", rtx::api::Basis::mass, "linear"};
  return {*target_of(info)};
}

// The error of reading and characterizing `record` ("" when it imports).
std::string refusal(const json& record) {
  try {
    const Assay a = read_record(record.dump(), "r.json");
    characterize(a, standard_slate(), sulfur_target(), Options{});
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

TEST(ImportRecord, MalformedRecordsAreRefusedWithFileAndJsonPath) {
  EXPECT_EQ(refusal(base_record()), "");
  const std::string curve = "/sub_samples/0/distillation_data/cuts/";
  const std::string at = "r.json: sub_samples[0].distillation_data.cuts";
  struct Case {
    const char* what;
    std::string pointer;
    json value;  // null: the key is removed
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing unit", curve + "1/fraction/unit", nullptr,
       at + "[1].fraction.unit: missing: a value without its unit"},
      {"unknown unit", curve + "1/fraction/unit", "pct",
       at + "[1].fraction.unit: 'pct' is not a unit of fraction"},
      {"temperature unit for a density",
       "/sub_samples/0/physical_properties/densities/0/density/unit", "C",
       "r.json: sub_samples[0].physical_properties.densities[0].density.unit: 'C' is not a unit of "
       "density"},
      {"non-monotone curve", curve + "2/vapor_temp/value", 250,
       at + "[2].vapor_temp.value: the curve's temperatures must rise: 250 C does not follow the "
            "point before"},
      {"falling fraction", curve + "2/fraction/value", 40,
       at + "[2].fraction.value: a cumulative curve cannot fall: 40 % is below the point before"},
      {"fraction over 100 %", curve + "2/fraction/value", 101,
       at + "[2].fraction.value: 101 % is outside 0 to 100 %"},
      {"NaN as text", curve + "0/vapor_temp/value", "NaN",
       at + "[0].vapor_temp.value: 'NaN' is not a number"},
      {"below absolute zero", curve + "0/vapor_temp/value", -300,
       at + "[0].vapor_temp.value: -300 C is not above absolute zero"},
      {"negative yield", "/sub_samples/1/cut_volume/value", -1.2,
       "r.json: sub_samples[1].cut_volume.value: the yield -1.2 % is negative"},
      {"yields over 100 %", "/sub_samples/2/cut_volume/value", 60.0,
       "r.json: the cut yields add to 110.000 vol %, not 100: refused (more than 0.5 % off; "
       "--normalize "
       "scales them to 100 and says so)"},
      {"cut without a yield", "/sub_samples/2/cut_volume", nullptr,
       "r.json: sub_samples[2].cut_volume: missing: a cut without its yield"},
      {"a gap in the cut table", "/sub_samples/2/metadata/boiling_point_range/min_value", 600.0,
       "r.json: sub_samples[2].metadata.boiling_point_range: the cut does not start where the cut "
       "below it "
       "(sub_samples[1]) ends: the cut table must be contiguous"},
      {"a dynamic viscosity without a density", "/sub_samples/0/physical_properties",
       json::parse(R"({"dynamic_viscosities": [{"viscosity": {"value": 12, "unit": "mPa.s"},
                                                "ref_temp": {"value": 15, "unit": "C"}}]})"),
       "r.json: sub_samples[0].physical_properties.dynamic_viscosities[0].viscosity: a dynamic "
       "viscosity "
       "needs the sample's density, and it gives none"},
      {"no sample", "/sub_samples", json::array(),
       "r.json: sub_samples: empty: the record holds no sample"},
      {"a density that is no oil's", "/sub_samples/0/physical_properties/densities/0/density/value",
       0.001,
       "r.json: sub_samples[0].physical_properties.densities[0].density.value: 0.001 g/cm^3 is not "
       "the density of "
       "an oil (300 to 2000 kg/m3)"},
  };
  for (const Case& c : cases) {
    json r = base_record();
    const json::json_pointer p(c.pointer);
    if (c.value.is_null()) {
      r[p.parent_pointer()].erase(p.back());
    } else {
      r[p] = c.value;
    }
    EXPECT_EQ(refusal(r), c.message) << c.what;
  }
  // Neither a curve nor a cut table.
  json bare = base_record();
  bare["sub_samples"] = json::array({bare["sub_samples"][0]});
  bare["sub_samples"][0].erase("distillation_data");
  EXPECT_EQ(refusal(bare),
            "r.json: sub_samples[0].distillation_data: no distillation curve and no cut table: "
            "nothing to "
            "characterize");
  EXPECT_EQ(refusal(json::parse("[1, 2]")), "r.json: (the record): must be an object");
  try {
    read_record("{\n  \"metadata\": ,\n}", "r.json");
    ADD_FAILURE();
  } catch (const ImportError& e) {
    EXPECT_EQ(std::string(e.what()), "r.json: not valid JSON (line 2, column 15)");
  }
  try {
    read_record("{\"metadata\": 2e505}", "r.json");
    ADD_FAILURE();
  } catch (const ImportError& e) {
    EXPECT_EQ(std::string(e.what()),
              "r.json: holds a number beyond the range of a double (such as 1e400)");
  }
}

TEST(ImportRecord, RangesAndBoundsAreTakenAndNoted) {
  json r = base_record();
  r["sub_samples"][0]["physical_properties"]["pour_point"] = {
      {"measurement", {{"min_value", -20}, {"max_value", -10}, {"unit", "C"}}}};
  r["sub_samples"][0]["physical_properties"]["flash_point"] = {
      {"measurement", {{"max_value", -10}, {"unit", "C"}}}};
  const Assay a = read_record(r.dump(), "r.json");
  EXPECT_NEAR(a.whole.pour_k, 258.15, 1e-9);
  EXPECT_NEAR(a.whole.flash_k, 263.15, 1e-9);
  ASSERT_EQ(a.notes.size(), 2u);
  EXPECT_EQ(
      a.notes[1],
      "sub_samples[0].physical_properties.flash_point.measurement: only a upper bound, -10 C, "
      "taken as the value");
  // The density at 60 °F from 0.876 g/cm3 at 15.6 °C, and the cut's at 60 °F exactly.
  EXPECT_NEAR(a.whole.sg, 0.876 / 0.999016, 1e-4);
  EXPECT_NEAR(a.cuts[0].values.sg, 800.0 / kWaterAt60F, 1e-9);
  EXPECT_EQ(a.cuts[0].to_k, a.cuts[1].from_k);
}

const char* const kSheet =
    "\xEF\xBB\xBFname,from (C),to (C),yield (wt%),density (kg/m3),sulfur (wt%),visc 40C (cSt),pour "
    "(C)\r\n"
    "Whole crude,,,,870,1.8,,\r\n"
    "\"Naphtha, full range\",,150,20,720,0.05,0.6,\r\n"
    "# a comment line\r\n"
    "Middle distillate,150,350,35,840,1.2,3.5,-10\r\n"
    "Residue,350,,45,960,3.1,900,30\r\n";

TEST(ImportSheet, ReadsASpreadsheetExportAndConvertsMassYieldsWithEachCutsDensity) {
  const Assay a = read_sheet(kSheet, "s.csv");
  ASSERT_EQ(a.cuts.size(), 3u);
  EXPECT_EQ(a.name, "s");
  EXPECT_EQ(a.cuts[0].name, "Naphtha, full range");
  EXPECT_TRUE(std::isinf(a.cuts[0].from_k));
  EXPECT_NEAR(a.cuts[1].from_k, 423.15, 1e-9);
  EXPECT_EQ(a.cuts[2].yield_wt, 45.0);
  EXPECT_NEAR(a.whole.sg, sg_of_density(870.0, 288.15), 1e-12);
  ASSERT_EQ(a.cuts[1].values.viscosity.size(), 1u);
  EXPECT_NEAR(a.cuts[1].values.viscosity[0].temp_k, 313.15, 1e-9);
  const Characterized r = characterize(a, standard_slate(), sulfur_target(), Options{});
  // vol % = (wt % / SG) scaled to 100, with each cut's own SG.
  double total = 0.0;
  for (const Cut& c : a.cuts) total += c.yield_wt / c.values.sg;
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(r.cut_vol[c], 100.0 * a.cuts[c].yield_wt / a.cuts[c].values.sg / total, 1e-9);
    double v = 0.0;
    for (std::size_t i : members_of(a, c, standard_slate())) v += r.pcs[i].vpct;
    EXPECT_NEAR(v, r.cut_vol[c], 1e-9) << c;
  }
}

std::string sheet_refusal(const std::string& text) {
  try {
    const Assay a = read_sheet(text, "s.csv");
    characterize(a, standard_slate(), sulfur_target(), Options{});
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

TEST(ImportSheet, BadSheetsAreRefusedWithLineAndColumn) {
  const std::string head = "name,from (C),to (C),yield (vol%),density (kg/m3),sulfur (wt%)\n";
  struct Case {
    const char* what;
    std::string text, message;
  };
  const std::vector<Case> cases = {
      {"text for a number", head + "A,,200,40,abc,1\nB,200,,60,900,2\n",
       "s.csv: line 2, column 'density (kg/m3)': 'abc' is not a number"},
      {"NaN", head + "A,,200,40,800,nan\nB,200,,60,900,2\n",
       "s.csv: line 2, column 'sulfur (wt%)': 'nan' is not a number"},
      {"header without a unit", "name,from (C),to (C),yield (vol%),density\n",
       "s.csv: line 1, column 'density': the header gives no unit, as in 'density (kg/m3)'"},
      {"unknown unit", "name,from (C),to (C),yield (vol%),density (lb/gal)\n",
       "s.csv: line 1, column 'density (lb/gal)': 'lb/gal' is not a unit of this column"},
      {"unknown column", "name,from (C),to (C),yield (vol%),colour\n",
       "s.csv: line 1, column 'colour': not a column of an assay sheet (name, from, to, yield, "
       "density, sg, api, "
       "sulfur, nitrogen, visc <temperature>, pour, flash)"},
      {"no yield column", "name,from (C),to (C)\n",
       "s.csv: line 1: the header has no 'yield' column"},
      {"negative yield", head + "A,,200,-5,800,1\nB,200,,105,900,2\n",
       "s.csv: line 2, column 'yield (vol%)': the yield -5 is negative"},
      {"a gap", head + "A,,200,40,800,1\nB,250,,60,900,2\n",
       "s.csv: line 3: the cut does not start where the cut above it ends: cuts follow each other "
       "by rising "
       "boiling range"},
      {"yields over 100 %", head + "A,,200,45,800,1\nB,200,,60,900,2\n",
       "s.csv: the cut yields add to 105.000 vol %, not 100: refused (more than 0.5 % off; "
       "--normalize scales "
       "them to 100 and says so)"},
      {"an open quote", head + "\"A,,200,40,800,1\n",
       "s.csv: line 2: a quoted field is not closed"},
      {"too many fields", head + "A,,200,40,800,1,7\n",
       "s.csv: line 2: more fields than the header has columns"},
  };
  for (const Case& c : cases) EXPECT_EQ(sheet_refusal(c.text), c.message) << c.what;
  // --normalize takes the 105 % and says so.
  const Assay a = read_sheet(head + "A,,200,45,800,1\nB,200,,60,900,2\n", "s.csv");
  Options o;
  o.normalize = true;
  const Characterized r = characterize(a, standard_slate(), sulfur_target(), o);
  EXPECT_NEAR(r.cut_vol[0], 100.0 * 45.0 / 105.0, 1e-9);
  EXPECT_EQ(r.notes.front(),
            "--normalize: the cut yields, adding to 105.000 vol %, are scaled to 100");
}

// Each cut-table record characterized from its whole-crude curve and bulk
// values alone, its cuts hidden; the predicted cut densities and sulfur
// against the measured ones. The mean absolute errors are printed and
// kept in the README; the bounds only stop a regression.
TEST(ImportPrediction, CutTableRecordsFromTheirWholeCrudeAlone) {
  const Slate slate = standard_slate();
  const std::vector<rtx::api::PropertyInfo> rules = {{"SULFUR", rtx::api::Basis::mass, "linear"}};
  const std::vector<TargetProperty> targets = sulfur_target();
  testsupport::TempDir dir("import-prediction");
  std::string error;
  ASSERT_TRUE(
      hostsim::save_host_json(dir.path() + "/host.json", standard_case_model(slate, rules), error));
  const std::string host = testsupport::read_file(dir.path() + "/host.json");
  double sg_err = 0.0, sg_rel = 0.0, s_err = 0.0, s_of_crude = 0.0, y_err = 0.0;
  int n_sg = 0, n_s = 0, n_y = 0;
  for (const char* id :
       {"EX00003", "EX00006", "EX00009", "EX00011", "EX00016", "EX00022", "EX00052"}) {
    const Assay a = read_assay_file(std::string(RTX_SOURCE_DIR) + "/examples/real-crudes/records/" +
                                    id + ".json");
    Options o;
    o.use_cuts = false;
    const Characterized r = characterize(a, slate, targets, o);
    const Closure c =
        closure_of(a, slate, targets, r, assay_text(a, "X", slate, targets, r), host, rules);
    for (const ClosureRow& row : c.rows) {
      if (row.sample == "whole crude") continue;
      const double e = std::abs(row.imported - row.record);
      if (row.quantity == "yield vol %") {
        y_err += e;
        ++n_y;
      } else if (row.quantity == "SG") {
        sg_err += e;
        sg_rel += e / row.record;
        ++n_sg;
      } else if (row.quantity == "SULFUR wt %") {
        s_err += e;
        s_of_crude += e / a.whole.sulfur;
        ++n_s;
      }
    }
  }
  ASSERT_EQ(n_sg, 49);
  ASSERT_EQ(n_s, 49);
  std::printf(
      "prediction over %d cuts, mean absolute errors: yield %.2f vol %%, SG %.4f (%.2f %%), "
      "sulfur %.4f wt %% (%.1f %% of the crude's sulfur)\n",
      n_sg, y_err / n_y, sg_err / n_sg, 100.0 * sg_rel / n_sg, s_err / n_s,
      100.0 * s_of_crude / n_s);
  EXPECT_LT(y_err / n_y, 1.5);
  EXPECT_LT(sg_err / n_sg, 0.04);
  EXPECT_LT(s_err / n_s, 0.25);
}

}  // namespace
