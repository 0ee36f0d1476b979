// The run sequence: where a run stops, what it writes when it stops, and
// what it leaves in the host.
#include <cfenv>

#include "driver_fixture.h"

namespace drivertest {
namespace {

using testsupport::small_case;

const std::string kBlendFailureBox = lines({
    "  ************************************",
    "  RTX_ASSAYRTI: Error blending assays.",
    "         INFO =  -1",
    "  ************************************",
    "",
});

class RunSequence : public DriverRun {};

TEST_F(RunSequence, WithoutConfigurationFilesOnlyThePropertyListingIsWritten) {
  struct Case {
    std::vector<std::string> properties;
    std::string listing;
  };
  const Case cases[] = {
      {{"SULFUR"},
       lines({" Petro Props from Plex:", "     NPROP(QUARN) =  1", "     NPROP(BLEND) =  4",
              "     1   >>>MOLW     <<<", "     2   >>>SPGR     <<<", "     3   >>>VPCT     <<<",
              "     4   >>>SULFUR   <<<"})},
      {{},
       lines({" Petro Props from Plex:", "     NPROP(QUARN) =  0", "     NPROP(BLEND) =  3",
              "     1   >>>MOLW     <<<", "     2   >>>SPGR     <<<", "     3   >>>VPCT     <<<"})},
  };
  for (const Case& c : cases) {
    hostsim::CaseModel model = water_and_pc1();
    model.properties = c.properties;
    model.streams[0].curves.resize(c.properties.size(), {0.1});
    EXPECT_EQ(run(model), 10);
    EXPECT_EQ(listing(), c.listing);
    EXPECT_EQ(unit6(), "");
    EXPECT_EQ(history(), "");
    EXPECT_EQ(stdout_(), "");
    EXPECT_EQ(hostsim::alloc_calls(), 0);
    EXPECT_FALSE(has_file("newcrude.ebs"));
  }
}

TEST_F(RunSequence, OneConfigurationFileWithoutActiveEntriesRunsToTheEnd) {
  file("blendcfg.ini", "CRUDE 1 FLOW RATE = 0\nCRUDE 2 FLOW RATE = -1\n");
  const hostsim::CaseModel model = water_and_pc1();
  EXPECT_EQ(run(model), 10);  // no reader ran
  const std::string rule = repeated("  ", 76, '=');
  EXPECT_EQ(history().substr(0, 5 * 133),
            history_line(rule) +
                history_line("     Index  Blend Vol   Sum VPct       SPGR     API      Crude Name"
                             "            ") +
                history_line(rule) + history_line(rule) + history_line(" "));
  // The host update and the script writer still ran (the script writer
  // refuses a blend without volume).
  EXPECT_GT(history().size(), 5u * 133u);
  EXPECT_NE(listing().find("RTX_MKSCRIPT"), std::string::npos);
  EXPECT_EQ(hostsim::alloc_calls(), 1);
  EXPECT_EQ(hostsim::free_calls(), 1);
  EXPECT_EQ(hostsim::heap_words_in_use(), 0);
  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.components[1].sg, 0.7);
  EXPECT_EQ(after.components[1].mw, 100.0);
}

// Without active entries nothing of the blend needs the value block, so a
// host that cannot give one lets the run reach the volume fractions, whose
// GETs then fail: the run ends with INFO -1, and the fractions count as no
// volume rather than keeping the previous run's, so the script writer
// refuses the blend instead of writing the earlier composition.
TEST_F(RunSequence, HostWithoutMemoryForTheStoreLeavesNoVolumeFractions) {
  file("assaycfg.ini", crude_list({{"ARAB", "arab.tbl"}}));
  file("arab.tbl", pc1_assay("10.0", "0.8", "200.0", "5.0"));
  file("blendcfg.ini", blend_list({{"ARAB", "1"}}));
  ASSERT_EQ(run(water_and_pc1()), 0);
  ASSERT_TRUE(has_file("newcrude.ebs"));
  std::filesystem::remove("newcrude.ebs");

  file("blendcfg.ini", blend_list({{"ARAB", "0"}}));
  std::string error;
  ASSERT_TRUE(hostsim::plant_faults("heap:grow:ENOMEM", error)) << error;
  const rtx::Int info = run(water_and_pc1());
  hostsim::plant_faults("", error);
  EXPECT_EQ(info, -1);
  const std::string rule = repeated("  ", 77, '=');
  const std::string vpct_not_stored = lines(
      {rule, "  RTX_CUSTPVAL:  Attempting to retrieve a custom assay property",
       "                 which has not been initialized.", "                 PROPIDX =  3", rule});
  EXPECT_EQ(stdout_().substr(0, 2 * vpct_not_stored.size()), vpct_not_stored + vpct_not_stored);
  EXPECT_NE(listing().find("ONE OF THE SUMS IS ZERO"), std::string::npos) << listing();
  EXPECT_FALSE(has_file("newcrude.ebs"));
  EXPECT_GT(hostsim::alloc_refused_for_memory(), 0);
}

TEST_F(RunSequence, ConfigurationErrorEndsTheRunWithItsBox) {
  file("assaycfg.ini", "BOGUS KEYWORD LINE = 1\n");
  EXPECT_EQ(run(water_and_pc1()), -1);
  const std::string box = lines({
      "  ********************************",
      "  Error returned from RTX_ASSAYINI",
      "       IERROR =  1",
      "         INFO =  -1",
      "  ********************************",
      "",
  });
  EXPECT_TRUE(ends_with(unit6(), box)) << unit6();
  EXPECT_GT(unit6().size(), box.size());  // the reader's own box comes first
  EXPECT_TRUE(ends_with(listing(), box)) << listing();
  EXPECT_EQ(history(), "");
  EXPECT_EQ(hostsim::alloc_calls(), 0);
}

hostsim::CaseModel many_components(int n) {
  std::vector<std::tuple<std::string, bool, double, double>> comps;
  for (int i = 1; i <= n; ++i)
    comps.emplace_back(std::string("C").append(std::to_string(i)), true, 0.8, 150.0);
  return small_case({}, comps);
}

hostsim::CaseModel many_properties(int n) {
  std::vector<std::string> props;
  for (int i = 1; i <= n; ++i) props.push_back(std::string("P").append(std::to_string(i)));
  return small_case(props, {{"PC1", true, 0.7, 100.0}});
}

TEST_F(RunSequence, PlexBeyondTheStorageLimitsIsRefusedBeforeAnythingIsWritten) {
  file("assaycfg.ini", crude_list({{"ARAB", "arab.tbl"}}));
  file("blendcfg.ini", blend_list({{"ARAB", "1"}}));
  file("arab.tbl", pc1_assay("10.0", "0.8", "200.0"));
  struct Case {
    hostsim::CaseModel model;
    std::string box;
  };
  const Case cases[] = {
      {many_components(651), lines({
                                 "  **********************************************",
                                 "  RTX_ASSAYRTI: Too many components in the plex.",
                                 "        NCOMP =  651",
                                 "    MAX_COMPS =  650",
                                 "         INFO =  -1",
                                 "  **********************************************",
                                 "",
                             })},
      {many_properties(98), lines({
                                "  **********************************************",
                                "  RTX_ASSAYRTI: Too many properties in the plex.",
                                "        NPROP =  101",
                                "    MAX_PROPS =  100",
                                "         INFO =  -1",
                                "  **********************************************",
                                "",
                            })},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.model), -1);
    EXPECT_EQ(unit6(), c.box);
    EXPECT_EQ(listing(), c.box);
    EXPECT_EQ(history(), "");
    EXPECT_EQ(stdout_(), "");
    EXPECT_EQ(hostsim::alloc_calls(), 0);
    EXPECT_EQ(hostsim::save_case().components.back().sg, c.model.components.back().sg);
  }
}

TEST_F(RunSequence, ExactlyAtTheLimitsTheRunGoesOn) {
  EXPECT_EQ(run(many_components(650)), 10);
  EXPECT_EQ(unit6(), "");
  EXPECT_EQ(run(many_properties(97)), 10);
  EXPECT_NE(listing().find("   100   >>>P97      <<<\n"), std::string::npos);
}

// A failed assay reader ends the run at the blend, whichever entry it was:
// the host and the script stay as they were and the store is released.
TEST_F(RunSequence, AnyFailedAssayReaderEndsTheRunAtTheBlend) {
  file("assaycfg.ini", crude_list({{"ARAB", "arab.tbl"}, {"BRENT", "brent.tbl"}}));
  file("blendcfg.ini", blend_list({{"ARAB", "1"}, {"BRENT", "3"}}));
  for (const std::string present : {"arab.tbl", "brent.tbl"}) {
    std::filesystem::remove("arab.tbl");
    std::filesystem::remove("brent.tbl");
    file(present, pc1_assay("10.0", "0.8", "200.0", "5.0"));
    EXPECT_EQ(run(water_and_pc1()), -1) << present;
    EXPECT_TRUE(ends_with(unit6(), kBlendFailureBox)) << unit6();
    EXPECT_TRUE(ends_with(listing(), kBlendFailureBox)) << listing();
    EXPECT_NE(unit6().find("Assay file not found"), std::string::npos);
    EXPECT_EQ(history().size(), 7u * 133u);  // head, both rows, foot
    EXPECT_FALSE(has_file("newcrude.ebs"));
    EXPECT_EQ(hostsim::save_case().components[1].sg, 0.7);
    EXPECT_EQ(hostsim::heap_words_in_use(), 0);
    EXPECT_EQ(hostsim::free_calls(), 1);
  }
}

// Nothing of a failed run carries over: the next run with the file in
// place completes.
TEST_F(RunSequence, ReaderFailureDoesNotOutliveItsRun) {
  file("assaycfg.ini", crude_list({{"ARAB", "arab.tbl"}, {"BRENT", "brent.tbl"}}));
  file("blendcfg.ini", blend_list({{"ARAB", "1"}, {"BRENT", "3"}}));
  file("arab.tbl", pc1_assay("10.0", "0.8", "200.0", "5.0"));
  ASSERT_EQ(run(water_and_pc1()), -1);
  file("brent.tbl", pc1_assay("30.0", "0.9", "300.0", "7.0"));
  EXPECT_EQ(run(water_and_pc1()), 0) << unit6();
  EXPECT_EQ(unit6(), "");
  EXPECT_TRUE(has_file("newcrude.ebs"));
  EXPECT_NEAR(hostsim::save_case().components[1].sg, 0.89, 1e-12);
}

// Two runs in one process, the second configuration without one line of the
// first. The configuration reader does not touch the crude list's files, so
// they carry over from the run before; the blend list starts afresh, and an
// entry is resolved against the names of this run's configuration only.
TEST_F(RunSequence, SecondRunWithALineDroppedKeepsTheCrudeListOfTheFirst) {
  struct Case {
    std::string dropped;
    rtx::Int info;  // of the second run
    double sg;      // PC1's SG after the second run
  };
  const Case cases[] = {
      {"CRUDE FILE 2 = brent.tbl\n", 0, 0.89},  // carried over: both entries blend
      {"CRUDE 2 FLOW RATE = 3\n", 0, 0.8},      // not carried over: ARAB alone
      // Entry 2 names no crude of this run: it reads a blank file name.
      {"CRUDE NAME 2 = BRENT\n", -1, 0.7},
  };
  file("arab.tbl", pc1_assay("10.0", "0.8", "200.0", "5.0"));
  file("brent.tbl", pc1_assay("30.0", "0.9", "300.0", "7.0"));
  const std::string cfg = crude_list({{"ARAB", "arab.tbl"}, {"BRENT", "brent.tbl"}}) +
                          blend_list({{"ARAB", "1"}, {"BRENT", "3"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped);
    file("assaycfg.ini", cfg);
    ASSERT_EQ(run(water_and_pc1()), 0) << unit6();
    std::string second = cfg;
    const std::size_t at = second.find(c.dropped);
    ASSERT_NE(at, std::string::npos);
    second.erase(at, c.dropped.size());
    file("assaycfg.ini", second);
    EXPECT_EQ(run(water_and_pc1()), c.info) << unit6();
    EXPECT_EQ(unit6().empty(), c.info == 0) << unit6();
    EXPECT_NEAR(hostsim::save_case().components[1].sg, c.sg, 1e-12);
  }
}

// Report level FULL: the listing and the history table, no diagnostics.
TEST_F(RunSequence, FullReportLevelWritesNoDiagnostics) {
  file("assaycfg.ini", "REPORT FORMAT = FULL\n" + crude_list({{"ARAB", "arab.tbl"}}));
  file("blendcfg.ini", blend_list({{"ARAB", "1"}}));
  file("arab.tbl", pc1_assay("10.0", "0.8", "200.0", "5.0"));
  ASSERT_EQ(run(water_and_pc1()), 0);
  EXPECT_EQ(listing().find("ASSAYRTI"), std::string::npos) << listing();
  EXPECT_EQ(listing().find("BLEND PROPERTY"), std::string::npos);
  EXPECT_EQ(unit6(), "");
  EXPECT_EQ(stdout_().find("Starting reads"), std::string::npos);
  EXPECT_EQ(history().substr(3 * 133, 9), "\n       1");
}

TEST_F(RunSequence, EntryNamingNoCrudeOfTheListReadsABlankFileAndShowsABlankName) {
  file("assaycfg.ini", "REPORT FORMAT = DEBUG\n" + crude_list({{"ARAB", "arab.tbl"}}));
  file("blendcfg.ini", blend_list({{"NOSUCH", "2"}, {"ARAB", "1"}}));
  file("arab.tbl", pc1_assay("10.0", "0.8", "200.0", "5.0"));
  EXPECT_EQ(run(water_and_pc1()), -1);
  const std::string entry_line = repeated(" ASSAYRTI:    1       2.000", 22, ' ') + "\n";
  EXPECT_NE(unit6().find(repeated("  ", 40, '=') + "\n" + entry_line), std::string::npos);
  EXPECT_NE(listing().find(entry_line), std::string::npos);
  EXPECT_NE(unit6().find("Assay file not found"), std::string::npos);
  // Row 1 of the history: blank crude name.
  const std::string row = history().substr(3 * 133, 133);
  EXPECT_EQ(row.substr(0, 1 + 8 + 12), "\n       1       2.000");
  EXPECT_EQ(row.substr(1 + 58, 8), std::string(8, ' '));
  EXPECT_TRUE(ends_with(unit6(), kBlendFailureBox));
}

TEST_F(RunSequence, PropertyNoAssaySuppliesEndsTheRunAfterTheStoresMessage) {
  file("assaycfg.ini", crude_list({{"ARAB", "arab.tbl"}, {"BRENT", "brent.tbl"}}));
  file("blendcfg.ini", blend_list({{"ARAB", "1"}, {"BRENT", "3"}}));
  file("arab.tbl", pc1_assay("10.0", "0.8", "200.0"));
  file("brent.tbl", pc1_assay("30.0", "0.9", "300.0"));
  EXPECT_EQ(run(water_and_pc1()), -1);
  EXPECT_NE(stdout_().find("which has not been initialized."), std::string::npos);
  EXPECT_TRUE(ends_with(unit6(), kBlendFailureBox)) << unit6();
  EXPECT_TRUE(ends_with(listing(), kBlendFailureBox));
  EXPECT_FALSE(has_file("newcrude.ebs"));
  EXPECT_EQ(hostsim::save_case().components[1].sg, 0.7);
  EXPECT_EQ(hostsim::heap_words_in_use(), 0);
}

// An entry without volume divides by zero: the host's traps must not fire
// and the host's floating-point environment must come back unchanged.
TEST_F(RunSequence, FloatingPointTrapsOfTheHostAreMaskedAndRestored) {
  file("assaycfg.ini", crude_list({{"ZERO", "zero.tbl"}}));
  file("blendcfg.ini", blend_list({{"ZERO", "1"}}));
  file("zero.tbl", pc1_assay("0.0", "0.8", "200.0", "5.0"));
  const int traps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  std::feclearexcept(FE_ALL_EXCEPT);
  ASSERT_NE(feenableexcept(traps), -1);
  const rtx::Int info = run(water_and_pc1());
  const int enabled = fegetexcept();
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  fedisableexcept(traps);
  EXPECT_EQ(enabled, traps);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(history().substr(3 * 133, 133).substr(45, 8), "Infinity");
  EXPECT_GT(history().size(), 6u * 133u);  // the host update ran
}

}  // namespace
}  // namespace drivertest
