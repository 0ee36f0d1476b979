// The petroleum property update against the emulated host: the plex and
// parameter areas, the target stream's curves, the history blocks and
// "update_blend.rpt".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "assay/custpinf.h"
#include "assay/custpval.h"
#include "host/host.h"
#include "hostsim.h"
#include "test_support.h"
#include "update/update.h"

namespace {

using hostsim::Channel;
using rtx::CompId;
using rtx::FixedText;
using rtx::Int;
using rtx::Real;

constexpr Int kSlot = 51;
constexpr Int kMolw = 1, kSpgr = 2, kSulfur = 4, kVisc = 5;

const std::string kRule = "\n  ================================";
const std::string kEnd = "\n";
const std::string kBlock1 = kRule + "\n    SPGR, VLSTD and MOLW Updated  " + kRule + kEnd;
const std::string kBlock4Head = kRule + "\n  Petroleum Properties NOT Updated" + kEnd;
const std::string kBlock4Tail =
    "\n    designated in the ASSAYCFG.INI"
    "\n    was not found in the current  "
    "\n    PDF file.                     " +
    kRule + kEnd;
const std::string kBlock3Head = kRule + "\n    Petroleum Properties Updated ";

std::string not_found(const std::string& name_line) {
  return kRule + "\n         UPDATE BLEND ERROR       " + "\n  Could not find specified Assay  " +
         "\n" + name_line + kRule;
}

using testsupport::component;

// Three components, two of them pseudocomponents; MIXER feeds CRUDE, the
// one-letter block B feeds FEED, BARE has no curve set.
hostsim::CaseModel flowsheet() {
  hostsim::CaseModel m;
  m.history_unit = 7;
  m.properties = {"SULFUR", "VISC"};
  m.components = {component("H2O", false, 1.0, 18.015, 10.0, 0.018),
                  component("PC135F", true, 0.75, 110.0, 57.17, 0.147),
                  component("PC200F", true, 0.85, 150.0, 35.0, 0.18)};
  m.blocks = {{"MIXER", {"CRUDE"}}, {"B", {"FEED"}}, {"DEAD", {"BARE"}}};
  m.streams = {{"CRUDE", true, {{0.1, 0.2}, {1.5, 2.5}}},
               {"FEED", true, {{0.3, 0.4}, {3.5, 4.5}}},
               {"BARE", false, {}}};
  return m;
}

class PpUpdate : public ::testing::Test {
 protected:
  void put(Int comp, Int prop, Real value) {
    Int status = 0;
    rtx::RTX_CUSTPVAL(store_.values, "PUT", kSlot, comp, prop, value, status);
  }

  rtx::store::PropertyStore store_;
  void SetUp() override {
    dir_ = testsupport::make_temp_dir("ppupdate");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    load(flowsheet());
  }
  void TearDown() override {
    Real v = 0.0;
    Int status = 0;
    rtx::RTX_CUSTPVAL(store_.values, "FIN", 1, 1, 1, v, status);
    ::chdir("/");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Loads the case and registers the properties; the blend slot holds SG
  // 0.7 / 0.8, MW 100, and SULFUR 1.25 / 2.5. VISC is stored only when
  // asked.
  void load(const hostsim::CaseModel& m, bool store_visc = true) {
    hostsim::load_case(m);
    Int index = 0, ierr = 0;
    rtx::RTX_CUSTPINF(store_.registry, index, "setup", " ", ierr);
    index = kSulfur;
    rtx::RTX_CUSTPINF(store_.registry, index, "setprop", "SULFUR", ierr);
    index = kVisc;
    rtx::RTX_CUSTPINF(store_.registry, index, "setprop", "VISC", ierr);
    Real v = 0.0;
    Int status = 0;
    rtx::RTX_CUSTPVAL(store_.values, "INI", 1, 1, 1, v, status);
    put(2, kMolw, 100.0);
    put(3, kMolw, 100.0);
    put(2, kSpgr, 0.7);
    put(3, kSpgr, 0.8);
    put(2, kSulfur, 1.25);
    put(3, kSulfur, 2.5);
    if (store_visc) {
      put(2, kVisc, 7.0);
      put(3, kVisc, 8.0);
    }
    hostsim::clear_captured();
  }

  void run(const char* block, const char* stream, bool debug = false, bool full = true) {
    ids_ = {CompId::from_field("H2O"), CompId::from_field("PC135F"), CompId::from_field("PC200F")};
    names_ = {"MOLW", "SPGR", "VPCT", "SULFUR", "VISC"};
    rtx::RTX_PPUPDATE(store_, kSlot, 3, 5, ids_, names_, FixedText<80>(block),
                      FixedText<80>(stream), debug, full);
  }

  std::string report() const { return testsupport::read_file(dir_ + "/update_blend.rpt"); }
  static const std::string& history() { return hostsim::captured(Channel::history); }
  static std::vector<double> curve(const char* stream, int prop) {
    for (const auto& s : hostsim::save_case().streams) {
      if (s.name == stream) return s.curves[static_cast<std::size_t>(prop)];
    }
    return {};
  }

  std::string dir_;
  std::vector<CompId> ids_;
  std::vector<FixedText<20>> names_;
};

const std::string kHeader =
    " ==============================================\n"
    "  In RTX_PPUPDATE:\n"
    "     (old,new) values for:  SG  API  MW  VLSTD\n";
const std::string kComparison =
    " PC135F      0.75000   0.70000          57.17     70.64         110.00    100.00        "
    "0.1470000   0.1431510\n"
    " PC200F      0.85000   0.80000          35.00     45.38         150.00    100.00        "
    "0.1800000   0.1252572\n";

TEST_F(PpUpdate, BlendedValuesGoIntoThePlexAndTheParameterAreas) {
  run("", "");
  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.components[1].sg, 0.7);
  EXPECT_NEAR(after.components[1].api, 70.642857142857, 1e-11);
  EXPECT_EQ(after.components[2].mw, 100.0);
  EXPECT_NEAR(after.components[2].vlstd, 0.12525715293, 1e-11);
  // The non-pseudocomponent keeps its values.
  EXPECT_EQ(after.components[0].sg, 1.0);
  EXPECT_EQ(after.components[0].vlstd, 0.018);

  EXPECT_EQ(after.liqdens_sg[2], 0.8);
  EXPECT_EQ(after.liqdens_api[2], 45.375);
  EXPECT_EQ(after.critprop_mw[2], 100.0);
  EXPECT_NEAR(after.liqdens_vlstd[2], 125.25715293, 1e-8);
  EXPECT_EQ(after.liqdens_vlstd[2], after.components[2].vlstd * 1000.0);
  EXPECT_EQ(after.liqdens_sg[0], 0.0);

  EXPECT_EQ(report(), kHeader + kComparison);
}

TEST_F(PpUpdate, BlockOutletReceivesTheCurves) {
  run("MIXER", "");
  EXPECT_EQ(curve("CRUDE", 0), (std::vector<double>{1.25, 2.5}));
  EXPECT_EQ(curve("CRUDE", 1), (std::vector<double>{7.0, 8.0}));
  EXPECT_EQ(curve("FEED", 0), (std::vector<double>{0.3, 0.4}));
  EXPECT_EQ(history(), kBlock1 + kBlock3Head + "\n    Block: MIXER" + kRule + kEnd);
}

TEST_F(PpUpdate, StreamTakesPrecedenceOverTheBlockOutlet) {
  run("MIXER", "FEED");
  EXPECT_EQ(curve("FEED", 0), (std::vector<double>{1.25, 2.5}));
  EXPECT_EQ(curve("CRUDE", 0), (std::vector<double>{0.1, 0.2}));
  EXPECT_EQ(history(),
            kBlock1 + kBlock3Head + "\n    Block: MIXER" + "\n    Stream: FEED" + kRule + kEnd);
}

TEST_F(PpUpdate, StreamNotFoundLeavesTheBlockOutletAlone) {
  run("MIXER", "NOPE");
  EXPECT_EQ(curve("CRUDE", 0), (std::vector<double>{0.1, 0.2}));
  EXPECT_EQ(history(), kBlock1 + not_found("  Blend Stream = NOPE") + kBlock4Head +
                           "\n    Block MIXER which is " + "\n    Stream NOPE which is " +
                           kBlock4Tail);
}

TEST_F(PpUpdate, NeitherNameFoundGivesBothErrorsThenNotUpdated) {
  run("NOBLK", "NOSTR");
  EXPECT_EQ(history(), kBlock1 + not_found("  Blend Block = NOBLK") +
                           not_found("  Blend Stream = NOSTR") + kBlock4Head +
                           "\n    Block NOBLK which is " + "\n    Stream NOSTR which is " +
                           kBlock4Tail);
  EXPECT_EQ(curve("CRUDE", 0), (std::vector<double>{0.1, 0.2}));
  EXPECT_EQ(curve("FEED", 0), (std::vector<double>{0.3, 0.4}));
}

TEST_F(PpUpdate, StreamWithoutCurveSetIsNotUpdated) {
  run("", "BARE");
  EXPECT_EQ(history(), kBlock1 + kBlock4Head + "\n    Stream BARE which is " + kBlock4Tail);
  hostsim::clear_captured();
  run("DEAD", "");
  EXPECT_EQ(history(), kBlock1 + kBlock4Head + "\n    Block DEAD which is " + kBlock4Tail);
}

TEST_F(PpUpdate, OneCharacterNamesAreSearchedButNotNamed) {
  run("B", "");
  EXPECT_EQ(curve("FEED", 0), (std::vector<double>{1.25, 2.5}));
  EXPECT_EQ(history(), kBlock1 + kBlock3Head + kRule + kEnd);
}

TEST_F(PpUpdate, NoNamesNoSearchAndNoNameLines) {
  run("", "");
  EXPECT_EQ(history(), kBlock1 + kBlock4Head + kBlock4Tail);
  EXPECT_EQ(curve("CRUDE", 0), (std::vector<double>{0.1, 0.2}));
}

TEST_F(PpUpdate, FullClearLeavesAnEmptyReportAndOnlyTheCounts) {
  run("MIXER", "", false, false);
  ASSERT_TRUE(testsupport::file_exists(dir_ + "/update_blend.rpt"));
  EXPECT_EQ(report(), "");
  EXPECT_EQ(hostsim::captured(Channel::listing),
            "  ... ncle  =  1\n  ... npcs  =  2\n  ... ncomp =  3\n  ... nprop =  2\n");
  EXPECT_EQ(hostsim::captured(Channel::stdout_), "");
  EXPECT_EQ(curve("CRUDE", 0), (std::vector<double>{1.25, 2.5}));
}

// The property lines name the plex word the value went to.
TEST_F(PpUpdate, FullReportListsEveryCurveValue) {
  run("MIXER", "");
  rtx::host::hier_push(rtx::host::hier_top_context());
  const Int stream = rtx::host::find_hier(rtx::host::cs2int(5, "CRUDE"), 15);
  rtx::host::hier_pop();
  ASSERT_NE(stream, 0);
  const std::string nbsout = " NBSOUT= " + std::to_string(stream) +
                             "    LIAS =  " + std::to_string(rtx::host::locate_int(stream));
  const std::vector<std::string> lines = testsupport::split_lines(report());
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[5], " " + nbsout);
  EXPECT_EQ(lines[8], " " + nbsout);
  const struct {
    std::size_t line;
    const char* head;
    const char* tail;
    double value;
  } rows[] = {
      {6, " SULFUR    PC135F  ", "     0.1000          1.250    ", 1.25},
      {7, " SULFUR    PC200F  ", "     0.2000          2.500    ", 2.5},
      {9, " VISC      PC135F  ", "      1.500          7.000    ", 7.0},
      {10, " VISC      PC200F  ", "      2.500          8.000    ", 8.0},
  };
  for (const auto& r : rows) {
    const std::string& line = lines[r.line];
    ASSERT_EQ(line.size(), 61u) << line;
    EXPECT_EQ(line.substr(0, 19), r.head);
    EXPECT_EQ(line.substr(31), r.tail);
    const std::string field = line.substr(21, 10);
    const Int word = std::stoll(field);
    const std::string digits = std::to_string(word);
    EXPECT_EQ(line.substr(19, 12), "  " + std::string(10 - digits.size(), ' ') + digits);
    EXPECT_EQ(rtx::host::word_real(word), r.value);
  }
}

TEST_F(PpUpdate, CurveValueTheStoreCannotGiveKeepsItsValue) {
  load(flowsheet(), false);
  run("MIXER", "");
  EXPECT_EQ(curve("CRUDE", 0), (std::vector<double>{1.25, 2.5}));
  EXPECT_EQ(curve("CRUDE", 1), (std::vector<double>{1.5, 2.5}));
  const std::vector<std::string> lines = testsupport::split_lines(report());
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[9].substr(31), "      1.500          1.500    ");
  EXPECT_EQ(lines[10].substr(31), "      2.500          2.500    ");
}

// A component that no entry gave volume has nothing in the blend slot: its
// GET gives the missing mark, which is not a blended value for the curve.
TEST_F(PpUpdate, CurveValueNeverBlendedForItsComponentKeepsItsValue) {
  put(3, kSulfur, -9999.0);
  run("MIXER", "");
  EXPECT_EQ(curve("CRUDE", 0), (std::vector<double>{1.25, 0.2}));
  const std::vector<std::string> lines = testsupport::split_lines(report());
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[7].substr(31), "     0.2000         0.2000    ");
}

TEST_F(PpUpdate, DebugWritesTheListingAndTheParameterLines) {
  run("MIXER", "", true, true);
  const std::string counts =
      "  ... ncle  =  1\n  ... npcs  =  2\n  ... ncomp =  3\n  ... nprop =  2\n";
  EXPECT_EQ(hostsim::captured(Channel::listing),
            counts + kHeader + kComparison + " ==============================================\n" +
                " ===ppupdate- property 1SULFUR              \n" +
                " ===ppupdate- property 2VISC                \n");
  const std::vector<std::string> out =
      testsupport::split_lines(hostsim::captured(Channel::stdout_));
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0] + "\n" + out[1] + "\n" + out[2] + "\n" + out[3] + "\n", counts);
  EXPECT_EQ(out[4],
            "  KOV: old,new  2 0.0 0.7 0.0 70.64285714285717 0.0 100.0 0.0 143.15103192568628");
  EXPECT_EQ(out[5], "  KOV: old,new  3 0.0 0.8 0.0 45.375 0.0 100.0 0.0 125.2571529349755");
}

TEST_F(PpUpdate, ZeroGravityFromTheStoreIsStoredAsTheArithmeticGivesIt) {
  put(2, kSpgr, 0.0);
  put(3, kMolw, 0.0);
  run("", "");
  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_TRUE(std::isinf(after.components[1].api));
  EXPECT_TRUE(std::isinf(after.components[1].vlstd));
  EXPECT_EQ(after.components[2].vlstd, 0.0);
  const std::vector<std::string> lines = testsupport::split_lines(report());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3].size(), 109u);
}

// A molecular weight the store never received: its GET fails and the
// value stays at the store's missing mark, which is what gets written.
TEST_F(PpUpdate, MolecularWeightNeverStoredIsWrittenAsTheMissingMark) {
  Real v = 0.0;
  Int status = 0;
  rtx::RTX_CUSTPVAL(store_.values, "FIN", 1, 1, 1, v, status);
  rtx::RTX_CUSTPVAL(store_.values, "INI", 1, 1, 1, v, status);
  put(2, kSpgr, 0.7);
  put(3, kSpgr, 0.8);
  run("", "");
  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.components[1].mw, -9999.0);
  EXPECT_EQ(after.critprop_mw[2], -9999.0);
  EXPECT_EQ(after.components[1].sg, 0.7);
  EXPECT_EQ(after.components[1].vlstd, (-9999.0 / 0.7) / 997.947);
}

TEST_F(PpUpdate, NoPseudocomponentsTouchesNoComponent) {
  hostsim::CaseModel m = flowsheet();
  for (auto& c : m.components) c.pseudo = false;
  load(m);
  run("MIXER", "");
  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.components[1].sg, 0.75);
  EXPECT_EQ(after.components[2].mw, 150.0);
  // The header, then for each curve its stream line and no value lines.
  const std::vector<std::string> lines = testsupport::split_lines(report());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(report().substr(0, kHeader.size()), kHeader);
  EXPECT_EQ(lines[3].substr(0, 10), "  NBSOUT= ");
  EXPECT_EQ(lines[4], lines[3]);
  EXPECT_EQ(history(), kBlock1 + kBlock3Head + "\n    Block: MIXER" + kRule + kEnd);
}

}  // namespace
