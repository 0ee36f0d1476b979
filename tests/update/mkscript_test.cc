// The new-crude script: every basis and group byte for byte, the error
// blocks on the history listing, and when no file is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostsim.h"
#include "test_support.h"
#include "update/update.h"

namespace {

using hostsim::Channel;
using rtx::CompId;
using rtx::FixedText;
using rtx::Int;
using rtx::Real;

const std::string kStars = "  ******************************\n";
const std::string kTitle = "  ERROR IN RTX_MKSCRIPT ROUTINE:\n";
// The blanks that pad the two message lines are part of the expected bytes, so an editor that
// strips them inside the literals breaks the comparison.
const std::string kNoTarget = kStars + kTitle + "  CANNOT FIND SPECIFIED BLOCK   \n" +
                              "  AND/OR STREAM IN FLOWSHEET    \n" + kStars;

// Four components: N2 has no volume; mass fractions 0.5, 0.25, 0, 0.25;
// mole fractions 2/2.75, 0.25/2.75, 0, 0.5/2.75.
struct Blend {
  std::vector<CompId> ids = {CompId::from_field("H2O"), CompId::from_field("PC135F"),
                             CompId::from_field("N2"), CompId::from_field("PC200F")};
  // Volume times SG gives the weights 50, 25, 0, 25 with sum 100, hence the mass fractions. Weight
  // over MW gives the moles 50/25 = 2, 25/100 = 0.25, 0 and 25/50 = 0.5 with sum 2.75. A change to
  // one number here changes the expected text of several tests.
  std::vector<Real> volfr = {50.0, 25.0, 0.0, 25.0};
  std::vector<Real> sg = {1.0, 1.0, 0.8, 1.0};
  std::vector<Real> mw = {25.0, 100.0, 28.0, 50.0};
  // With 2.75 moles in the sum, 110 splits into round flows: 110 * 2/2.75 = 80, then 10 and 20.
  Real flow = 110.0;
  std::string units = "KMOL/HR";
};

// The script is written under a bare file name, so it lands in the current folder. Each test
// therefore works inside a temporary folder of its own, and script() reads the file back from
// there by its full path. The current folder belongs to the whole process, so these tests cannot
// share a process with others running at the same time.
class MkScript : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_temp_dir("mkscript");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    hostsim::load_case(testsupport::small_case({}, {}));
  }
  void TearDown() override {
    ::chdir("/");
    // With an error code argument remove_all reports a failure there instead of throwing, so a
    // folder that cannot be removed does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The status starts at -7, a value no test expects, so a call that leaves it unset cannot pass
  // for 0, 1 or 2. The component count is taken from ids; the other vectors of a Blend must keep
  // the same length.
  Int run(const char* basis, const char* block, const char* stream, const Blend& b = Blend()) {
    Int istat = -7;
    rtx::RTX_MKSCRIPT(static_cast<Int>(b.ids.size()), b.flow, FixedText<20>(b.units), b.ids,
                      FixedText<80>(block), FixedText<80>(stream), FixedText<8>(basis), b.volfr,
                      b.sg, b.mw, istat);
    return istat;
  }
  std::string script() const { return testsupport::read_file(path()); }
  bool script_exists() const { return testsupport::file_exists(path()); }
  std::string path() const { return dir_ + "/newcrude.ebs"; }
  static const std::string& listing() { return hostsim::captured(Channel::listing); }

  std::string dir_;
};

// The wildcard line comes first and sets all components to zero; the lines after it then fill in
// the ones that are present. N2 has a zero fraction and gets no line of its own.
TEST_F(MkScript, MassFractionsByBlock) {
  EXPECT_EQ(run("WTFR", "B1", ""), 0);
  EXPECT_EQ(script(),
            "B1.SPC.MASSFR.*.value  =      0.0000     {FRACTION}\n"
            "B1.SPC.MASSFR.H2O.value     =     0.50000     {FRACTION}\n"
            "B1.SPC.MASSFR.PC135F.value     =     0.25000     {FRACTION}\n"
            "B1.SPC.MASSFR.PC200F.value     =     0.25000     {FRACTION}\n");
  EXPECT_EQ(listing(), "");
}

TEST_F(MkScript, EveryFractionGroup) {
  const struct {
    const char* basis;
    const char* block;
    const char* stream;
    // When both names are given, as in the VOLF case, the block form is written. The stream form
    // differs in its names and has an extra SUM line of 1.0. Five significant digits are kept, so
    // 0.25/2.75, being below 0.1, appears as 0.90909E-01.
    const char* expected;
  } cases[] = {
      {"WTFR", "", "MIX",
       "MIX.BLK.*_MASS_FRAC.value  =      0.0000     {FRACTION}\n"
       "MIX.BLK.SUM_MASS_FRAC.value =      1.0000     {FRACTION}\n"
       "MIX.BLK.H2O_MASS_FRAC.value =     0.50000     {FRACTION}\n"
       "MIX.BLK.PC135F_MASS_FRAC.value =     0.25000     {FRACTION}\n"
       "MIX.BLK.PC200F_MASS_FRAC.value =     0.25000     {FRACTION}\n"},
      {"VOLF", "B1", "MIX",
       "B1.SPC.STDVOLFR.*.value  =      0.0000     {FRACTION}\n"
       "B1.SPC.STDVOLFR.H2O.value     =     0.50000     {FRACTION}\n"
       "B1.SPC.STDVOLFR.PC135F.value     =     0.25000     {FRACTION}\n"
       "B1.SPC.STDVOLFR.PC200F.value     =     0.25000     {FRACTION}\n"},
      {"VOLFRAC", "", "MIX",
       "MIX.BLK.*_STDV_FRAC.value  =      0.0000     {FRACTION}\n"
       "MIX.BLK.SUM_STDV_FRAC.value =      1.0000     {FRACTION}\n"
       "MIX.BLK.H2O_STDV_FRAC.value =     0.50000     {FRACTION}\n"
       "MIX.BLK.PC135F_STDV_FRAC.value =     0.25000     {FRACTION}\n"
       "MIX.BLK.PC200F_STDV_FRAC.value =     0.25000     {FRACTION}\n"},
      {"MOLF", "B1", "",
       "B1.SPC.MOLEFR.*.value  =      0.0000     {FRACTION}\n"
       "B1.SPC.MOLEFR.H2O.value     =     0.72727     {FRACTION}\n"
       "B1.SPC.MOLEFR.PC135F.value     =     0.90909E-01 {FRACTION}\n"
       "B1.SPC.MOLEFR.PC200F.value     =     0.18182     {FRACTION}\n"},
      // A one-character block does not count for mole fractions; the stream does.
      {"MOLF", "B", "MIX",
       "MIX.BLK.*_MOLE_FRAC.value  =      0.0000     {FRACTION}\n"
       "MIX.BLK.SUM_MOLE_FRAC.value =      1.0000     {FRACTION}\n"
       "MIX.BLK.H2O_MOLE_FRAC.value =     0.72727     {FRACTION}\n"
       "MIX.BLK.PC135F_MOLE_FRAC.value =     0.90909E-01 {FRACTION}\n"
       "MIX.BLK.PC200F_MOLE_FRAC.value =     0.18182     {FRACTION}\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.basis, c.block, c.stream), 0) << c.basis;
    EXPECT_EQ(script(), c.expected) << c.basis << " " << c.block << " " << c.stream;
  }
  EXPECT_EQ(listing(), "");
}

// The flow group needs block and stream together. Without the stream the status is 1 and the error
// goes to the listing, yet the script file exists and is empty.
TEST_F(MkScript, StreamFlowsNeedBothNames) {
  EXPECT_EQ(run("NONE", "B1", "MIX"), 0);
  EXPECT_EQ(script(),
            "B1.MIX.STR.*.FLOW     =      0.0000     {KMOL/HR}\n"
            "B1.MIX.STR.FLOW     =      110.00     {KMOL/HR}\n"
            "B1.MIX.STR.H2O.FLOW     =      80.000     {KMOL/HR}\n"
            "B1.MIX.STR.PC135F.FLOW     =      10.000     {KMOL/HR}\n"
            "B1.MIX.STR.PC200F.FLOW     =      20.000     {KMOL/HR}\n");
  EXPECT_EQ(listing(), "");

  EXPECT_EQ(run("NONE", "B1", ""), 1);
  ASSERT_TRUE(script_exists());
  EXPECT_EQ(script(), "");
  EXPECT_EQ(listing(), kNoTarget);
}

// Units in lower case, with leading blanks, with a longer text or of another kind make the flow
// count as zero. The total becomes 0.0000 and the component lines drop out, but the status stays 0
// and the lines still say KMOL/HR.
TEST_F(MkScript, FlowCountsOnlyForUnitsWrittenExactly) {
  for (const char* units : {"kmol/hr", "  KMOL/HR", "KMOL/HR/X", "KG/HR"}) {
    Blend b;
    b.units = units;
    EXPECT_EQ(run("NONE", "B1", "MIX", b), 0);
    EXPECT_EQ(script(),
              "B1.MIX.STR.*.FLOW     =      0.0000     {KMOL/HR}\n"
              "B1.MIX.STR.FLOW     =      0.0000     {KMOL/HR}\n")
        << units;
  }
}

// Three reasons lead here: a basis that is unknown, in lower case or starts with a blank; a name
// of one character for mole fractions; and no name at all. The old file is emptied in all of them,
// so status 1 does not mean that the previous script survived.
TEST_F(MkScript, NoGroupLeavesAnEmptyScript) {
  const struct {
    const char* basis;
    const char* block;
    const char* stream;
  } cases[] = {{"WTPCT", "B1", "MIX"}, {"MOLF", "B", ""},  {"MOLF", "", "S"},
               {"WTFR", "", ""},       {"wtfr", "B1", ""}, {" WTFR", "B1", ""}};
  for (const auto& c : cases) {
    // Captured text adds up over calls, so it is cleared for each case to compare one error block
    // at a time.
    hostsim::clear_captured();
    testsupport::write_file(path(), "previous\n");
    EXPECT_EQ(run(c.basis, c.block, c.stream), 1) << c.basis;
    EXPECT_EQ(script(), "") << c.basis;
    EXPECT_EQ(listing(), kNoTarget) << c.basis;
  }
}

// Both bad weights are reported, in component order and in separate blocks, before the routine
// gives up. N2 is checked although it has no volume. Status 2 comes before the file is opened, so
// the previous script stays as it was.
TEST_F(MkScript, SmallMolecularWeightStopsTheScript) {
  testsupport::write_file(path(), "previous\n");
  Blend b;
  b.mw[2] = 0.5;
  b.mw[3] = -1.0;
  EXPECT_EQ(run("WTFR", "B1", "", b), 2);
  EXPECT_EQ(script(), "previous\n");
  EXPECT_EQ(listing(), kStars + kTitle +
                           "      COMPONENT N2       HAS MW =   0.500000000000    \n" + kStars +
                           kStars + kTitle +
                           "      COMPONENT PC200F   HAS MW =   -1.00000000000    \n" + kStars);
}

// Status 1 is shared with the missing target, but here the stop comes before the file is created.
// An empty component list runs into the same check, since its sums are zero too.
TEST_F(MkScript, ZeroSumsStopTheScript) {
  Blend b;
  b.volfr = {0.0, 0.0, 0.0, 0.0};
  EXPECT_EQ(run("WTFR", "B1", "", b), 1);
  EXPECT_FALSE(script_exists());
  const std::string sums = kStars + kTitle + "       ONE OF THE SUMS IS ZERO \n" +
                           "      sumvol =  0.0\n" + "      sumwgt =  0.0\n" +
                           "      summol =  0.0\n" + kStars;
  EXPECT_EQ(listing(), sums);

  hostsim::clear_captured();
  Blend none;
  none.ids.clear();
  EXPECT_EQ(run("WTFR", "B1", "", none), 1);
  EXPECT_FALSE(script_exists());
  EXPECT_EQ(listing(), sums);
}

TEST_F(MkScript, NewScriptReplacesTheOldOneWhole) {
  // The old file is much longer than the new script, so writing over it without truncation would
  // leave a tail of x behind.
  testsupport::write_file(path(), std::string(5000, 'x') + "\n");
  EXPECT_EQ(run("WTFR", "", "MIX"), 0);
  EXPECT_EQ(script().substr(0, 4), "MIX.");
  EXPECT_EQ(script().find('x'), std::string::npos);
}

}  // namespace
