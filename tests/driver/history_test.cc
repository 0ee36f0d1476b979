// The blend summary table in the run history, byte for byte.
#include "driver_fixture.h"

namespace drivertest {
namespace {

class HistoryTable : public DriverRun {};

TEST_F(HistoryTable, RowsShowFlowVolumeGravityApiAndTheCrudeNameInEightColumns) {
  file("assaycfg.ini", crude_list({{"ARAB", "arab.tbl"},
                                   {"ABCDEFGHIJKL", "long.tbl"},
                                   {"ZERO", "zero.tbl"},
                                   {"TINY", "tiny.tbl"}}));
  file("blendcfg.ini",
       blend_list({{"ARAB", "1"}, {"ABCDEFGHIJKL", "2"}, {"ZERO", "0.5"}, {"TINY", "0.25"}}));
  file("arab.tbl", pc1_assay("50.0", "0.85", "200.0", "1.0"));
  file("long.tbl", pc1_assay("20.0", "0.9", "300.0", "2.0"));
  file("zero.tbl", pc1_assay("0.0", "0.8", "250.0", "3.0"));
  file("tiny.tbl", pc1_assay("0.0005", "0.8", "250.0", "3.0"));
  ASSERT_EQ(run(water_and_pc1()), 0) << unit6();

  const std::string rule = repeated("  ", 76, '=');
  // The entry without volume: SG is the undivided sum 0, so API is not
  // finite and its field shows what the field writer makes of +inf. Up to
  // a volume sum of 0.001 the sum is not divided: TINY's SG is 0.0004.
  const std::string expected =
      history_line(rule) +
      history_line(
          "     Index  Blend Vol   Sum VPct       SPGR     API      Crude Name            ") +
      history_line(rule) +
      history_line("       1       1.000    50.00000     0.85000   34.97          ARAB") +
      history_line("       2       2.000    20.00000     0.90000   25.72      ABCDEFGH") +
      history_line("       3       0.500     0.00000     0.00000Infinity          ZERO") +
      history_line("       4       0.250     0.00050     0.00040********          TINY") +
      history_line(rule) + history_line(" ");
  ASSERT_GE(history().size(), expected.size());
  EXPECT_EQ(history().substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace drivertest
