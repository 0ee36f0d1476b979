// host.json: every refusal gives its one line naming file and key; what is
// accepted fills the model and saves to a file that loads and saves again
// to the same bytes; the direct reader gives the document reader's model.
#include "host_json.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host_json_text.h"
#include "hostsim.h"
#include "test_support.h"

namespace {

using testsupport::read_file;
using testsupport::write_file;

// Runs each test in a fresh folder so that "host.json" names a file there.
class HostJson : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = testsupport::make_temp_dir("host-json");
    ASSERT_FALSE(dir_.empty());
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  // The loader's error for `text` written as host.json ("" when accepted).
  static std::string error_for(const std::string& text) {
    write_file("host.json", text);
    hostsim::CaseModel m;
    std::string error;
    return hostsim::load_host_json("host.json", m, error) ? std::string() : error;
  }

  std::filesystem::path old_;
  std::string dir_;
};

// A minimal valid document with `extra` spliced in after the components.
std::string doc(const std::string& components, const std::string& extra = "",
                const std::string& properties = R"(["SULFUR"])") {
  return "{\"properties\": " + properties + ", \"components\": [" + components + "]" + extra + "}";
}

const std::string kWater = R"({"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.015})";
const std::string kPseudo = R"({"id": "PC135F", "pseudo": true, "sg": 0.7, "mw": 100.0})";

std::string repeated(const std::string& item, int n, const std::string& sep = ", ") {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? sep : "") + item;
  return out;
}

std::string components_numbered(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += (i ? ", " : "") + std::string(R"({"id": "C)") + std::to_string(i) +
           R"(", "pseudo": true, "sg": 0.8, "mw": 200})";
  }
  return out;
}

std::string properties_numbered(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? ", \"P" : "\"P") + std::to_string(i) + "\"";
  return out + "]";
}

struct Refusal {
  const char* what;
  std::string text;
  std::string error;
};

TEST_F(HostJson, RefusesEachBrokenRuleWithOneLineNamingFileAndKey) {
  std::string deep;  // the path of the 64 arrays a refused 65th lies in
  for (int i = 0; i < 64; ++i) deep += "[0]";
  std::string nested_keys, long_path;  // objects nested 10 deep under 30-character keys
  for (int i = 0; i < 10; ++i) {
    const std::string key = std::string(29, 'k') + static_cast<char>('0' + i);
    nested_keys += "{\"" + key + "\": ";
    long_path += (i == 0 ? "" : ".") + key;
  }
  const std::string stream = R"(, "streams": [{"name": "CRUDE", "curves": )";
  const std::vector<Refusal> cases = {
      {"unknown top-level key", doc(kWater, R"(, "colour": 1)"), "host.json: colour: unknown key"},
      {"unknown key in a component",
       doc(R"({"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.0, "density": 1})"),
       "host.json: components[0].density: unknown key"},
      {"unknown key in a parameter area", doc(kWater, R"(, "liqdens_params": {"mw": []})"),
       "host.json: liqdens_params.mw: unknown key"},
      {"unknown key in a stream", doc(kWater, R"(, "streams": [{"name": "A", "flow": 1}])"),
       "host.json: streams[0].flow: unknown key"},
      {"unprintable unknown key", doc(kWater, R"(, "a\nb": 1)"), "host.json: a?b: unknown key"},
      {"missing properties", R"({"components": []})", "host.json: properties: missing"},
      {"missing components", R"({"properties": []})", "host.json: components: missing"},
      {"missing mw", doc(R"({"id": "H2O", "pseudo": false, "sg": 1.0})"),
       "host.json: components[0].mw: missing"},
      {"number as text", doc(R"({"id": "H2O", "pseudo": false, "sg": "1.0", "mw": 18.0})"),
       "host.json: components[0].sg: must be a number (or \"nan\", \"inf\", \"-inf\")"},
      {"nbp as text", doc(R"({"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.0, "nbp": "373"})"),
       "host.json: components[0].nbp: must be a number (or \"nan\", \"inf\", \"-inf\")"},
      {"pseudo as number", doc(R"({"id": "H2O", "pseudo": 0, "sg": 1.0, "mw": 18.0})"),
       "host.json: components[0].pseudo: must be true or false"},
      {"properties not a list", doc(kWater, "", R"("SULFUR")"),
       "host.json: properties: must be an array"},
      {"id not a string", doc(R"({"id": 7, "pseudo": false, "sg": 1.0, "mw": 18.0})"),
       "host.json: components[0].id: must be a string"},
      {"top level not an object", "[1, 2]", "host.json: the top level must be an object"},
      {"9-character id", doc(R"({"id": "PC1234567", "pseudo": true, "sg": 0.7, "mw": 99})"),
       "host.json: components[0].id: more than 8 characters"},
      {"empty id", doc(R"({"id": "", "pseudo": true, "sg": 0.7, "mw": 99})"),
       "host.json: components[0].id: empty"},
      {"blank in an id", doc(R"({"id": "PC 1", "pseudo": true, "sg": 0.7, "mw": 99})"),
       "host.json: components[0].id: holds a character that is not printable ASCII (codes 33 "
       "to 126)"},
      {"non-ASCII property", doc(kWater, "", "[\"SUL\xc3\x9f\"]"),
       "host.json: properties[0]: holds a character that is not printable ASCII (codes 33 to "
       "126)"},
      {"651 components", doc(components_numbered(651)),
       "host.json: components: more than 650 components"},
      {"98 properties", doc(kWater, "", properties_numbered(98)),
       "host.json: properties: more than 97 properties"},
      {"651 parameters",
       doc(kWater, R"(, "critprop_params": {"mw": [)" + repeated("1", 651) + "]}"),
       "host.json: critprop_params.mw: more than 650 entries"},
      {"duplicate id", doc(kWater + ", " + kPseudo + ", " + kWater),
       "host.json: components[2].id: H2O is given twice (first at components[0].id)"},
      {"duplicate property, case ignored", doc(kWater, "", R"(["SULFUR", "sulfur"])"),
       "host.json: properties[1]: sulfur is given twice, case ignored (first at properties[0])"},
      {"duplicate stream, case ignored",
       doc(kWater, R"(, "streams": [{"name": "Crude Oil"}, {"name": "CRUDE OIL"}])"),
       "host.json: streams[1].name: CRUDE OIL is given twice, case ignored (first at "
       "streams[0].name)"},
      {"duplicate block, case ignored",
       doc(kWater,
           R"(, "blocks": [{"name": "mix", "outlets": []}, {"name": "MIX", "outlets": []}])"),
       "host.json: blocks[1].name: MIX is given twice, case ignored (first at blocks[0].name)"},
      {"81-character stream name",
       doc(kWater, R"(, "streams": [{"name": ")" + std::string(81, 'S') + "\"}]"),
       "host.json: streams[0].name: more than 80 characters"},
      {"stream name ending in a blank", doc(kWater, R"(, "streams": [{"name": "FEED "}])"),
       "host.json: streams[0].name: begins or ends with a blank"},
      {"curve of the wrong length", doc(kPseudo, stream + R"({"SULFUR": [0.1, 0.2]}}])"),
       "host.json: streams[0].curves.SULFUR: 2 values for 1 pseudocomponents"},
      {"curve with no values", doc(kPseudo, stream + R"({"SULFUR": []}}])"),
       "host.json: streams[0].curves.SULFUR: 0 values for 1 pseudocomponents"},
      {"curve of an unknown property (case counts)", doc(kPseudo, stream + R"({"sulfur": [1]}}])"),
       "host.json: streams[0].curves.sulfur: not a name of properties"},
      {"curve value of the wrong type", doc(kPseudo, stream + R"({"SULFUR": [null]}}])"),
       "host.json: streams[0].curves.SULFUR[0]: must be a number (or \"nan\", \"inf\", "
       "\"-inf\")"},
      {"unknown outlet",
       doc(kWater,
           R"(, "blocks": [{"name": "MIXER", "outlets": ["FEED2"]}], "streams": [{"name": "FEED"}])"),
       "host.json: blocks[0].outlets[0]: no stream is named FEED2"},
      {"block without outlets key", doc(kWater, R"(, "blocks": [{"name": "MIXER"}])"),
       "host.json: blocks[0].outlets: missing"},
      {"history_unit 6", doc(kWater, R"(, "history_unit": 6)"),
       "host.json: history_unit: must be an integer from 1 to 99, not 6 or 95"},
      {"history_unit 95", doc(kWater, R"(, "history_unit": 95)"),
       "host.json: history_unit: must be an integer from 1 to 99, not 6 or 95"},
      {"history_unit 0", doc(kWater, R"(, "history_unit": 0)"),
       "host.json: history_unit: must be an integer from 1 to 99, not 6 or 95"},
      {"history_unit 100", doc(kWater, R"(, "history_unit": 100)"),
       "host.json: history_unit: must be an integer from 1 to 99, not 6 or 95"},
      {"history_unit -7", doc(kWater, R"(, "history_unit": -7)"),
       "host.json: history_unit: must be an integer from 1 to 99, not 6 or 95"},
      {"history_unit 7.0", doc(kWater, R"(, "history_unit": 7.0)"),
       "host.json: history_unit: must be an integer from 1 to 99, not 6 or 95"},
      {"history_unit 7e0", doc(kWater, R"(, "history_unit": 7e0)"),
       "host.json: history_unit: must be an integer from 1 to 99, not 6 or 95"},
      {"history_unit beyond 64 bits", doc(kWater, R"(, "history_unit": 18446744073709551623)"),
       "host.json: history_unit: must be an integer from 1 to 99, not 6 or 95"},
      {"1e400", doc(R"({"id": "H2O", "pseudo": false, "sg": 1e400, "mw": 18.0})"),
       "host.json: components[0].sg: number beyond the range of a double"},
      {"-1e400 in a list", doc(kWater, R"(, "liqdens_params": {"api": [1.0, -1e400]})"),
       "host.json: liqdens_params.api[1]: number beyond the range of a double"},
      {"number spelt otherwise", doc(R"({"id": "H2O", "pseudo": false, "sg": "NaN", "mw": 1})"),
       "host.json: components[0].sg: must be a number (or \"nan\", \"inf\", \"-inf\")"},
      {"units not an object", doc(kWater, R"(, "property_units": ["wt %"])"),
       "host.json: property_units: must be an object"},
      {"unit of an unknown property (case counts)",
       doc(kWater, R"(, "property_units": {"sulfur": "wt %"})"),
       "host.json: property_units.sulfur: not a name of properties"},
      {"unit not a text", doc(kWater, R"(, "property_units": {"SULFUR": 1})"),
       "host.json: property_units.SULFUR: must be a string"},
      {"empty unit", doc(kWater, R"(, "property_units": {"SULFUR": ""})"),
       "host.json: property_units.SULFUR: empty"},
      {"25-character unit",
       doc(kWater, R"(, "property_units": {"SULFUR": ")" + std::string(25, 'u') + "\"}"),
       "host.json: property_units.SULFUR: more than 24 characters"},
      {"non-ASCII unit",
       doc(kWater,
           ", \"property_units\": {\"SULFUR\": \"\xC2\xB0"
           "C\"}"),
       "host.json: property_units.SULFUR: holds a character that is not printable ASCII (codes "
       "32 to 126)"},
      {"unit ending in a blank", doc(kWater, R"(, "property_units": {"SULFUR": "wt % "})"),
       "host.json: property_units.SULFUR: begins or ends with a blank"},
      {"key given twice", doc(kWater, R"(, "history_unit": 7, "history_unit": 8)"),
       "host.json: history_unit: key given twice"},
      {"syntax error", "{\"properties\": [],\n  \"components\": [}",
       "host.json: components[0]: not valid JSON (line 2, column 18)"},
      {"empty file", "", "host.json: not valid JSON (line 1, column 1)"},
      {"651 components, refused while parsed", doc(repeated(kPseudo, 651)),
       "host.json: components: more than 650 components"},
      {"98 properties, refused while parsed", doc(kWater, "", "[" + repeated("\"P\"", 98) + "]"),
       "host.json: properties: more than 97 properties"},
      {"nested 65 deep", std::string(65, '['), "host.json: " + deep + ": nested more than 64 deep"},
      {"context over 200 characters", nested_keys + "x",
       "host.json: " + long_path.substr(0, 200) + "...: not valid JSON (line 1, column " +
           std::to_string(nested_keys.size() + 1) + ")"},
  };
  for (const Refusal& c : cases) {
    EXPECT_EQ(error_for(c.text), c.error) << c.what;
  }
}

TEST_F(HostJson, MissingFileIsNamed) {
  hostsim::CaseModel m;
  std::string error;
  EXPECT_FALSE(hostsim::load_host_json("none.json", m, error));
  EXPECT_EQ(error, "none.json: cannot be read: No such file or directory");
}

TEST_F(HostJson, RefusedLoadLeavesTheModelAsItWas) {
  hostsim::CaseModel m;
  m.history_unit = 42;
  m.properties = {"KEEP"};
  write_file("host.json", doc(kWater + ", " + kWater));
  std::string error;
  EXPECT_FALSE(hostsim::load_host_json("host.json", m, error));
  EXPECT_EQ(m.history_unit, 42);
  EXPECT_EQ(m.properties, std::vector<std::string>{"KEEP"});
  EXPECT_TRUE(m.components.empty());
}

const char* const kFullCase = R"({
  "history_unit": 12,
  "properties": ["SULFUR", "VISC"],
  "property_units": {"VISC": "cSt"},
  "components": [
    {"id": "H2O",    "pseudo": false, "sg": 1.0, "mw": 18.015, "api": 10.0,  "vlstd": 0.018},
    {"id": "PC135F", "pseudo": true,  "sg": 0.7, "mw": 100,    "api": "nan", "vlstd": -0.0,
     "nbp": 330.4},
    {"id": "PC200F", "pseudo": true,  "sg": 1e-310, "mw": "inf", "api": "-inf"}
  ],
  "blocks":  [{"name": "Mixer 1", "outlets": ["crude"]}, {"name": "SPLIT", "outlets": []}],
  "streams": [{"name": "CRUDE", "curves": {"VISC": [1.5, 0.1]}},
              {"name": "FEED"}],
  "liqdens_params":  {"sg": [0.3], "api": [], "vlstd": [1, 2, 3, 4]},
  "critprop_params": {"mw": [5e20]}
})";

TEST_F(HostJson, AcceptedCaseFillsTheModel) {
  write_file("host.json", kFullCase);
  hostsim::CaseModel m;
  std::string error;
  ASSERT_TRUE(hostsim::load_host_json("host.json", m, error)) << error;
  EXPECT_EQ(m.history_unit, 12);
  EXPECT_EQ(m.properties, (std::vector<std::string>{"SULFUR", "VISC"}));
  EXPECT_EQ(m.property_units, (std::vector<std::string>{"", "cSt"}));
  ASSERT_EQ(m.components.size(), 3u);
  EXPECT_EQ(m.components[0].id, "H2O");
  EXPECT_FALSE(m.components[0].pseudo);
  EXPECT_EQ(m.components[1].mw, 100.0);
  EXPECT_TRUE(std::isnan(m.components[1].api));
  EXPECT_TRUE(std::signbit(m.components[1].vlstd));
  EXPECT_EQ(m.components[2].sg, 1e-310);
  EXPECT_EQ(m.components[2].mw, INFINITY);
  EXPECT_EQ(m.components[2].api, -INFINITY);
  EXPECT_EQ(m.components[2].vlstd, 0.0);  // not given
  EXPECT_EQ(m.components[1].nbp, 330.4);
  EXPECT_FALSE(m.components[0].nbp.has_value());  // not given, and saved as not given
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].name, "Mixer 1");
  EXPECT_EQ(m.blocks[0].outlets, std::vector<std::string>{"crude"});
  EXPECT_TRUE(m.blocks[1].outlets.empty());
  ASSERT_EQ(m.streams.size(), 2u);
  EXPECT_TRUE(m.streams[0].has_curves);
  // Every property has a curve; SULFUR was not listed and holds 0.0.
  EXPECT_EQ(m.streams[0].curves, (std::vector<std::vector<double>>{{0.0, 0.0}, {1.5, 0.1}}));
  EXPECT_FALSE(m.streams[1].has_curves);
  EXPECT_EQ(m.liqdens_sg, std::vector<double>{0.3});
  EXPECT_TRUE(m.liqdens_api.empty());
  EXPECT_EQ(m.liqdens_vlstd, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(m.critprop_mw, std::vector<double>{5e20});
}

TEST_F(HostJson, DefaultsWhenOptionalKeysAreLeftOut) {
  write_file("host.json", R"({"properties": [], "components": []})");
  hostsim::CaseModel m;
  std::string error;
  ASSERT_TRUE(hostsim::load_host_json("host.json", m, error)) << error;
  EXPECT_EQ(m.history_unit, 7);
  EXPECT_TRUE(m.streams.empty());
  EXPECT_TRUE(m.blocks.empty());
}

// Bit patterns, so that NaN and -0.0 compare as written.
std::vector<std::uint64_t> bits_of(const hostsim::CaseModel& m) {
  std::vector<std::uint64_t> out;
  for (const auto& c : m.components) {
    for (double v : {c.sg, c.mw, c.api, c.vlstd}) out.push_back(std::bit_cast<std::uint64_t>(v));
    out.push_back(c.nbp ? std::bit_cast<std::uint64_t>(*c.nbp) : 0u);
  }
  for (const auto& s : m.streams) {
    for (const auto& curve : s.curves) {
      for (double v : curve) out.push_back(std::bit_cast<std::uint64_t>(v));
    }
  }
  for (const auto* list : {&m.liqdens_sg, &m.liqdens_api, &m.liqdens_vlstd, &m.critprop_mw}) {
    for (double v : *list) out.push_back(std::bit_cast<std::uint64_t>(v));
  }
  return out;
}

TEST_F(HostJson, SavedCaseLoadsToTheSameValuesAndSavesToTheSameBytes) {
  write_file("host.json", kFullCase);
  hostsim::CaseModel first, second;
  std::string error;
  ASSERT_TRUE(hostsim::load_host_json("host.json", first, error)) << error;
  ASSERT_TRUE(hostsim::save_host_json("saved.json", first, error)) << error;
  ASSERT_TRUE(hostsim::load_host_json("saved.json", second, error)) << error;
  ASSERT_TRUE(hostsim::save_host_json("again.json", second, error)) << error;
  EXPECT_EQ(read_file("saved.json"), read_file("again.json"));
  EXPECT_EQ(second.history_unit, 12);
  EXPECT_EQ(second.property_units, (std::vector<std::string>{"", "cSt"}));
  EXPECT_EQ(second.blocks[0].name, "Mixer 1");
  EXPECT_EQ(second.blocks[0].outlets, std::vector<std::string>{"crude"});
  // The parameter lists now have one entry per component at least.
  EXPECT_EQ(second.liqdens_sg, (std::vector<double>{0.3, 0.0, 0.0}));
  EXPECT_EQ(second.liqdens_vlstd.size(), 4u);
  // Apart from that padding every value is the same double.
  first.liqdens_sg.resize(3);
  first.liqdens_api.resize(3);
  first.critprop_mw.resize(3);
  EXPECT_EQ(bits_of(first), bits_of(second));
}

TEST_F(HostJson, ShortestRoundTripNumbersSurviveSaveAndLoad) {
  const std::vector<double> values = {
      0.1,  1.0 / 3.0, 1e20,       123456789012345680.0, 5e-324, -2.5e-308, 1.7976931348623157e308,
      -0.0, 7.0,       299792458.0};
  hostsim::CaseModel m;
  m.components.resize(1);
  m.components[0].id = "X";
  m.critprop_mw = values;
  std::string error;
  ASSERT_TRUE(hostsim::save_host_json("host.json", m, error)) << error;
  hostsim::CaseModel back;
  ASSERT_TRUE(hostsim::load_host_json("host.json", back, error)) << error;
  ASSERT_EQ(back.critprop_mw.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back.critprop_mw[i]),
              std::bit_cast<std::uint64_t>(values[i]))
        << values[i];
  }
}

TEST_F(HostJson, SavedLayout) {
  hostsim::CaseModel m;
  m.properties = {"SULFUR", "VISC"};
  m.property_units = {"", "mm2/s \"cSt\""};
  m.components = {{"H2O", false, 1.0, 18.015, 10.0, 0.018, {}},
                  {"PC1\"\\", true, 0.7, 100.0, NAN, -INFINITY, 373.15}};
  m.blocks = {{"MIXER", {"CRUDE"}}};
  m.streams = {{"CRUDE", true, {{0.25}}}, {"FEED", false, {}}};
  m.critprop_mw = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::string error;
  ASSERT_TRUE(hostsim::save_host_json("host.after.json", m, error)) << error;
  EXPECT_EQ(read_file("host.after.json"), R"({
  "history_unit": 7,
  "properties": ["SULFUR", "VISC"],
  "property_units": {"VISC": "mm2/s \"cSt\""},
  "components": [
    {"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.015, "api": 10.0, "vlstd": 0.018},
    {"id": "PC1\"\\", "pseudo": true, "sg": 0.7, "mw": 100.0, "api": "nan", "vlstd": "-inf", "nbp": 373.15}
  ],
  "blocks": [
    {"name": "MIXER", "outlets": ["CRUDE"]}
  ],
  "streams": [
    {"name": "CRUDE", "curves": {
      "SULFUR": [0.25],
      "VISC": [0.0]
    }},
    {"name": "FEED"}
  ],
  "liqdens_params": {
    "sg": [0.0, 0.0],
    "api": [0.0, 0.0],
    "vlstd": [0.0, 0.0]
  },
  "critprop_params": {
    "mw": [
      1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0,
      9.0
    ]
  }
}
)");
}

TEST_F(HostJson, HostStateAfterLoadCaseSavesAndReloadsToTheSameBytes) {
  write_file("host.json", kFullCase);
  hostsim::CaseModel m;
  std::string error;
  ASSERT_TRUE(hostsim::load_host_json("host.json", m, error)) << error;
  hostsim::load_case(m);
  ASSERT_TRUE(hostsim::save_host_json("host.after.json", hostsim::save_case(), error)) << error;
  hostsim::CaseModel after;
  ASSERT_TRUE(hostsim::load_host_json("host.after.json", after, error)) << error;
  ASSERT_TRUE(hostsim::save_host_json("again.json", after, error)) << error;
  EXPECT_EQ(read_file("host.after.json"), read_file("again.json"));
}

TEST_F(HostJson, SaveIntoAMissingFolderFailsWithOneLine) {
  hostsim::CaseModel m;
  std::string error;
  EXPECT_FALSE(hostsim::save_host_json("no/such/host.after.json", m, error));
  EXPECT_EQ(error, "no/such/host.after.json: cannot be written: No such file or directory");
  EXPECT_FALSE(testsupport::file_exists("no"));
}

// The direct reader against the document reader: on every text it takes,
// the same model to the bit; what it hands back, the document reader
// decides. It must take the plain forms, or every run pays for the
// document.

std::string bits(double v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, std::bit_cast<std::uint64_t>(v));
  return buf;
}

void describe_numbers(std::string& out, const std::vector<double>& values) {
  out += "[";
  for (double v : values) out += bits(v) + " ";
  out += "]\n";
}

// Everything a model holds, doubles as bit patterns.
std::string describe(const hostsim::CaseModel& m) {
  std::string out = "history_unit " + std::to_string(m.history_unit) + "\nproperties";
  for (const auto& p : m.properties) out += " " + p;
  out += "\nunits";
  for (const auto& u : m.property_units) out += " [" + u + "]";
  out += "\n";
  for (const auto& c : m.components) {
    out += "component " + c.id + (c.pseudo ? " pseudo " : " ") + bits(c.sg) + " " + bits(c.mw) +
           " " + bits(c.api) + " " + bits(c.vlstd) + (c.nbp ? " nbp " + bits(*c.nbp) : "") + "\n";
  }
  for (const auto& b : m.blocks) {
    out += "block " + b.name + " ->";
    for (const auto& o : b.outlets) out += " " + o;
    out += "\n";
  }
  for (const auto& s : m.streams) {
    out += "stream " + s.name + (s.has_curves ? " curves\n" : "\n");
    for (const auto& curve : s.curves) describe_numbers(out, curve);
  }
  for (const auto* list : {&m.liqdens_sg, &m.liqdens_api, &m.liqdens_vlstd, &m.critprop_mw}) {
    describe_numbers(out, *list);
  }
  return out;
}

enum class Direct { kTakes, kHandsBack };

// Reads `text` with both readers: the direct one takes it or not as
// `expected`, and a text it takes gives the document reader's model.
void expect_same_model(const std::string& text, Direct expected, const std::string& what) {
  hostsim::CaseModel direct, document;
  std::string error;
  const bool taken = hostsim::detail::read_host_json_direct(text, direct);
  const bool accepted = hostsim::detail::read_host_json_document(text, document, error);
  EXPECT_EQ(taken, expected == Direct::kTakes) << what << ": " << error;
  if (taken) {
    ASSERT_TRUE(accepted) << what << ": taken, but the document reader says " << error;
    EXPECT_EQ(describe(direct), describe(document)) << what;
  }
}

// A case with `values` as its one parameter list.
std::string with_values(const std::string& values) {
  return R"({"properties": [], "components": [], "critprop_params": {"mw": [)" + values + "]}}";
}

struct Row {
  const char* what;
  std::string text;
  Direct direct;
};

TEST(HostJsonDirect, TakesThePlainFormsAndGivesTheDocumentReadersModel) {
  const std::string pc = R"({"id": "PC1", "pseudo": true, "sg": 0.7, "mw": 100})";
  const std::vector<Row> rows = {
      {"a case with every key", kFullCase, Direct::kTakes},
      {"only the required keys", R"({"properties": [], "components": []})", Direct::kTakes},
      {"tabs, CR LF and blanks everywhere",
       "\r\n\t{ \"properties\" :\t[ \"S\" ] ,\r\n \"components\" : [ ] , \"streams\" : [ { "
       "\"name\" : \"A\" , \"curves\" : { } } ] }\r\n\t ",
       Direct::kTakes},
      {"blocks before the streams they name",
       R"({"properties": [], "components": [], "blocks": [{"outlets": ["b", "A"], "name": "M"}],
           "streams": [{"name": "a"}, {"name": "B"}]})",
       Direct::kTakes},
      {"curves before the properties",
       R"({"components": [], "streams": [{"name": "A", "curves": {}}], "properties": []})",
       Direct::kHandsBack},
      {"curves before the components",
       R"({"properties": ["S"], "streams": [{"name": "A", "curves": {"S": [1]}}],
           "components": [)" +
           pc + "]}",
       Direct::kHandsBack},
      {"curves after both",
       R"({"components": [)" + pc + "," + R"({"id": "PC2", "pseudo": true, "sg": 0.8, "mw": 2})" +
           R"(], "properties": ["S", "T"], "streams": [{"curves": {"T": [1, -2e-3]}, "name": "A"}]})",
       Direct::kTakes},
      {"units after the properties",
       R"({"properties": ["S", "T"], "property_units": {"T": "wt %", "S": "ppm"}, "components": []})",
       Direct::kTakes},
      {"no units", R"({"properties": ["S"], "property_units": {}, "components": []})",
       Direct::kTakes},
      {"units before the properties",
       R"({"property_units": {"S": "ppm"}, "properties": ["S"], "components": []})",
       Direct::kHandsBack},
      {"history_unit 1, 99", R"({"history_unit": 1, "properties": [], "components": []})",
       Direct::kTakes},
      {"history_unit 99", R"({"history_unit": 99, "properties": [], "components": []})",
       Direct::kTakes},
      {"a byte order mark", "\xEF\xBB\xBF{\"properties\": [], \"components\": []}",
       Direct::kHandsBack},
      {"an escape in a string",
       R"({"properties": ["S\u0055L"], "components": [{"id": "H\/O", "pseudo": false, "sg": 1, "mw": 2}]})",
       Direct::kHandsBack},
      {"the strings for values JSON has no number for",
       R"({"properties": [], "components": [{"id": "X", "pseudo": false, "sg": "nan",
           "mw": "-inf", "vlstd": "inf"}]})",
       Direct::kTakes},
      {"the integer -0 is +0, -0.0 and -0e0 are -0", with_values("-0, -0.0, -0e0, 0, 0.0, 0E+0"),
       Direct::kTakes},
      {"integers at the ends of 64 bits",
       with_values("18446744073709551615, 18446744073709551616, 9223372036854775807, "
                   "-9223372036854775808, -9223372036854775809, 123456789012345678901234567890"),
       Direct::kTakes},
      {"ties at 2^53", with_values("9007199254740993, 9007199254740995, -9007199254740993"),
       Direct::kTakes},
      {"exponents", with_values("1E5, 1e+5, 1e-5, 2.5E-3, 1e308, 1.7976931348623158e308"),
       Direct::kTakes},
      {"subnormals", with_values("5e-324, 1e-310, 2.4703282292062328e-324, 4.9e-324"),
       Direct::kTakes},
      {"the smallest normals", with_values("2.2250738585072011e-308, 2.2250738585072012e-308"),
       Direct::kTakes},
      {"long digit strings",
       with_values("0." + std::string(800, '3') + ", 1" + std::string(400, '0') + "e-400, " +
                   std::string(300, '9') + "e-300, 0.1000000000000000055511151231257827"),
       Direct::kTakes},
      {"zero with any exponent", with_values("0e-400, 0.000e999, -0e-999"), Direct::kTakes},
      {"a number that underflows to zero", with_values("1e-400"), Direct::kHandsBack},
      {"below half the least subnormal", with_values("2.4703282292062327e-324"),
       Direct::kHandsBack},
      {"a number beyond a double", with_values("1.7976931348623159e308"), Direct::kHandsBack},
      {"650 parameters", with_values(repeated("1", 650)), Direct::kTakes},
  };
  for (const Row& r : rows) expect_same_model(r.text, r.direct, r.what);
}

// Texts the document reader refuses: the direct reader refuses each too.
TEST(HostJsonDirect, RefusesWhatTheDocumentReaderRefuses) {
  const std::string pc = kPseudo;
  const std::string stream = R"(, "streams": [{"name": "A", "curves": )";
  const std::vector<std::string> refused = {
      "",
      "[]",
      R"({"properties": []})",
      doc(pc) + " x",
      doc(pc, R"(, "history_unit": 6)"),
      doc(pc, R"(, "history_unit": 07)"),
      doc(pc, R"(, "history_unit": 100)"),
      doc(pc, R"(, "history_unit": -7)"),
      doc(pc, R"(, "history_unit": 7.0)"),
      doc(pc, R"(, "history_unit": 7e0)"),
      doc(pc, R"(, "history_unit": 7, "history_unit": 7)"),
      doc(pc + ", " + pc),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 0.7})", ""),
      doc(R"({"id": "PC 1", "pseudo": true, "sg": 0.7, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": 1, "sg": 0.7, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": "NaN", "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 01, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 1., "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": .5, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": +1, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 1e, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": null, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 1, "mw": 1, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 1, "mw": 1, "nbp": 1, "nbp": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 1, "mw": 1, "nbp": true})"),
      doc(R"({"id": "PC1", "pseudo": truex, "sg": 1, "mw": 1})"),
      doc(pc, stream + R"({"SULFUR": [1, 2]}}])"),
      doc(pc, stream + R"({"SULFUR": []}}])"),
      doc(pc, stream + R"({"SULFUR": [1], "SULFUR": [1]}}])"),
      doc(pc, stream + R"({"sulfur": [1]}}])"),
      doc(pc, R"(, "streams": [{"name": "A"}, {"name": "a"}])"),
      doc(pc, R"(, "streams": [{"name": " A"}])"),
      doc(pc, R"(, "streams": [{"name": ""}])"),
      doc(pc, R"(, "streams": [{"curves": {}}])"),
      doc(pc, R"(, "blocks": [{"name": "M", "outlets": ["A"]}])"),
      doc(pc, R"(, "blocks": [{"name": "M"}])"),
      doc(pc, R"(, "blocks": [{"name": "M", "outlets": []}, {"name": "m", "outlets": []}])"),
      doc(pc, R"(, "liqdens_params": {"mw": []})"),
      doc(pc, R"(, "critprop_params": {"mw": [1,]})"),
      R"({"properties": ["S", "s"], "components": []})",
      R"({"properties": ["S"], "property_units": {"S": "a", "S": "b"}, "components": []})",
      R"({"properties": ["S"], "property_units": {"S": " a"}, "components": []})",
      R"({"properties": ["S"], "property_units": {"S": ""}, "components": []})",
      R"({"properties": ["S"], "property_units": {"S": "1234567890123456789012345"}, "components": []})",
      R"({"properties": ["S"], "property_units": {"s": "a"}, "components": []})",
      R"({"properties": ["S"], "property_units": {"S": 1}, "components": []})",
      R"({"properties": ["S"], "components": [], "colour": 1})",
  };
  for (const std::string& text : refused) {
    hostsim::CaseModel m;
    std::string error;
    ASSERT_FALSE(hostsim::detail::read_host_json_document(text, m, error)) << text;
    EXPECT_FALSE(hostsim::detail::read_host_json_direct(text, m)) << text;
  }
}

// Numbers of every form, drawn from a seeded generator: each reads to the
// same double in both readers, whether the direct one takes the exact
// quotient or from_chars.
TEST(HostJsonDirect, SeededNumbersReadToTheSameDoubles) {
  std::mt19937_64 gen(20261222);
  auto digits = [&](int n, bool lead_nonzero) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s += static_cast<char>('0' + (i == 0 && lead_nonzero ? 1 + gen() % 9 : gen() % 10));
    }
    return s;
  };
  auto token = [&]() -> std::string {
    char buf[160];
    switch (gen() % 7) {
      case 0: {  // the shortest form of any finite double
        double v;
        do v = std::bit_cast<double>(gen());
        while (!std::isfinite(v));
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
      }
      case 1: {  // 17 significant digits
        const double v =
            std::ldexp(static_cast<double>(gen() >> 11), static_cast<int>(gen() % 200) - 100);
        std::snprintf(buf, sizeof buf, "%.17g", gen() % 2 ? -v : v);
        return buf;
      }
      case 2:  // integers of 1 to 22 digits, around the 64-bit ends
        return (gen() % 2 ? "-" : "") + digits(1 + static_cast<int>(gen() % 22), true);
      case 3: {  // digit strings with a point and an exponent
        std::string s = (gen() % 2 ? "-" : "") + digits(1 + static_cast<int>(gen() % 25), true) +
                        "." + digits(1 + static_cast<int>(gen() % 25), false);
        return s + (gen() % 2 ? "e" : "E") + std::to_string(static_cast<int>(gen() % 580) - 300);
      }
      case 4: {  // up to 19 digits, a point anywhere, an exponent or not
        std::string d = digits(1 + static_cast<int>(gen() % 19), true);
        const std::size_t point = gen() % (d.size() + 1);
        if (point > 0 && point < d.size()) d.insert(point, ".");
        if (gen() % 2) d += "e" + std::to_string(static_cast<int>(gen() % 50) - 25);
        return (gen() % 2 ? "-" : "") + d;
      }
      case 5: {  // digits around 2^53, scaled by powers of ten around 10^22
        const std::uint64_t d = (std::uint64_t{1} << 53) - 3 + gen() % 7;
        return std::to_string(d) + "e" +
               std::to_string(static_cast<int>(gen() % 16) - 8 + (gen() % 2 ? 22 : -22));
      }
      default: {  // halfway between two doubles, written out in full
        const std::uint64_t m = (gen() >> 11) | (std::uint64_t{1} << 52);
        const int e = static_cast<int>(gen() % 100) - 60;
        std::snprintf(buf, sizeof buf, "%.120Lg",
                      std::ldexp(static_cast<long double>(m) + 0.5L, e));
        return buf;
      }
    }
  };
  for (int batch = 0; batch < 40; ++batch) {
    std::string values;
    for (int i = 0; i < 650; ++i) values += (i ? ", " : "") + token();
    expect_same_model(with_values(values), Direct::kTakes, "batch " + std::to_string(batch));
  }
}

}  // namespace
