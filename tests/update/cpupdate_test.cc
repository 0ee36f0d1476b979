// The component parameter update against the emulated host's parameter
// areas.
#include <gtest/gtest.h>

#include <vector>

#include "hostsim.h"
#include "test_support.h"
#include "update/update.h"

namespace {

using hostsim::Channel;

// Both components get different numbers in the four arrays, and these differ from the plex values
// passed to small_case (0.7 against 0.5 for the first), so a write to the wrong array or the
// neighbouring element shows up.
hostsim::CaseModel two_components() {
  hostsim::CaseModel m =
      testsupport::small_case({}, {{"PC1", true, 0.7, 100.0}, {"PC2", true, 0.8, 120.0}});
  m.liqdens_sg = {0.5, 0.6};
  m.liqdens_api = {11.0, 12.0};
  m.liqdens_vlstd = {210.0, 220.0};
  m.critprop_mw = {90.0, 95.0};
  return m;
}

TEST(CpUpdate, FirstComponentTouchesItsFourWordsOnly) {
  hostsim::load_case(two_components());
  rtx::RTX_CPUPDATE(1, 0.8, 45.375, 100.0, 0.1252572, false);
  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.liqdens_sg, (std::vector<double>{0.8, 0.6}));
  EXPECT_EQ(after.liqdens_api, (std::vector<double>{45.375, 12.0}));
  EXPECT_EQ(after.critprop_mw, (std::vector<double>{100.0, 95.0}));
  // The volume is passed in one unit and stored times 1000. The expected value repeats that
  // multiplication so that exact equality can hold; the next check ties it to the decimal number
  // 125.2572 within a tolerance.
  EXPECT_EQ(after.liqdens_vlstd, (std::vector<double>{0.1252572 * 1000.0, 220.0}));
  EXPECT_NEAR(after.liqdens_vlstd[0], 125.2572, 1e-10);
  EXPECT_EQ(hostsim::captured(Channel::stdout_), "");
  EXPECT_EQ(hostsim::captured(Channel::listing), "");
  EXPECT_EQ(hostsim::captured(Channel::unit6), "");
}

TEST(CpUpdate, DebugShowsOldAndNewOfEachWord) {
  hostsim::load_case(two_components());
  rtx::RTX_CPUPDATE(2, 0.8, 45.375, 100.0, 0.125, true);
  // The line gives the component number, then old and new pairs in the order SG, API, MW, VLSTD.
  // The last pair shows the scaled word: 0.125 was passed, 125.0 is printed and stored.
  EXPECT_EQ(hostsim::captured(Channel::stdout_),
            "  KOV: old,new  2 0.6 0.8 12.0 45.375 95.0 100.0 220.0 125.0\n");
  EXPECT_EQ(hostsim::save_case().liqdens_vlstd[1], 125.0);
}

// The last component of a full plex has its element like the first.
TEST(CpUpdate, LastComponentOfAFullPlexIsUpdated) {
  std::vector<std::tuple<std::string, bool, double, double>> comps;
  for (int i = 1; i <= 650; ++i) comps.emplace_back("PC" + std::to_string(i), true, 0.7, 100.0);
  hostsim::CaseModel m = testsupport::small_case({}, comps);
  m.liqdens_sg.assign(650, 0.5);
  m.liqdens_api.assign(650, 11.0);
  m.liqdens_vlstd.assign(650, 210.0);
  m.critprop_mw.assign(650, 90.0);
  hostsim::load_case(m);
  rtx::RTX_CPUPDATE(650, 0.8, 45.375, 100.0, 0.125, false);
  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.liqdens_sg[649], 0.8);
  EXPECT_EQ(after.liqdens_api[649], 45.375);
  EXPECT_EQ(after.critprop_mw[649], 100.0);
  EXPECT_EQ(after.liqdens_vlstd[649], 125.0);
  // Index 648 is component 649, the neighbour that a subscript one too low would have hit.
  EXPECT_EQ(after.liqdens_sg[648], 0.5);
}

// Numbers outside 1..650 have no element: the words of neighbouring
// components and arrays stay as they were.
TEST(CpUpdate, ComponentWithoutElementChangesNothing) {
  hostsim::load_case(two_components());
  const hostsim::CaseModel before = hostsim::save_case();
  // 0 and 651 lie just outside the range, and 1301 is 2 * 650 + 1, well past it. Debug is on, so
  // the empty stdout below also shows that a refused number prints no old and new values.
  for (rtx::Int k : {0, -1, 651, 1301}) rtx::RTX_CPUPDATE(k, 9.0, 9.0, 9.0, 9.0, true);
  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.liqdens_sg, before.liqdens_sg);
  EXPECT_EQ(after.liqdens_api, before.liqdens_api);
  EXPECT_EQ(after.liqdens_vlstd, before.liqdens_vlstd);
  EXPECT_EQ(after.critprop_mw, before.critprop_mw);
  EXPECT_EQ(hostsim::captured(Channel::stdout_), "");
}

}  // namespace
