// The plex lookups and gathers against the emulated host.
#include "host/plex_access.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostsim.h"
#include "test_support.h"

namespace {

using rtx::CompId;
using rtx::FixedText;
using rtx::Int;
using rtx::Real;

// One ordinary component and two pseudocomponents, so NCC is 3, NPCS 2 and NCLE 1. The
// six-character ids and SULFUR are longer than the four characters one plex word carries, which
// makes the split across words visible.
hostsim::CaseModel three_components() {
  hostsim::CaseModel m = testsupport::small_case(
      {"SULFUR", "ABCDEFGH", "X"},
      {{"H2O", false, 1.0, 18.015}, {"PC135F", true, 0.7, 100.0}, {"PC200F", true, 0.75, 120.0}});
  // The value the NH lookups must return.
  m.history_unit = 17;
  return m;
}

// Plex word holding the kind value of component i: the chain the host lays
// out for the kind values.
Int kind_word(Int i) {
  // Each step reads a word that locates the next area, so the plex must be loaded first. Word d +
  // 2 selects the real area and word d + 197 the offset in it; i counts from 1, hence the - 1.
  const Int a2 = rtx::host::locate_int(2);
  const Int d = rtx::host::locate_int(rtx::host::word_int(a2 + 22));
  const Int e = rtx::host::locate_real(rtx::host::word_int(d + 2));
  return e + rtx::host::word_int(d + 197) + i - 1;
}

// Blanks are dropped at the ends only and the match is on the whole name: "N H" and "NHX" give 0,
// as does an empty name.
TEST(PlexPar, NamesAreTrimmedAndUpperCased) {
  hostsim::load_case(three_components());
  const struct {
    const char* name;
    Int value;
  } cases[] = {{"NH", 17},  {"nh", 17},   {"  nH", 17}, {"NCC", 3}, {"ncc", 3}, {"   ncc  ", 3},
               {"npcs", 2}, {" ncle", 1}, {"nprop", 3}, {"NHX", 0}, {"N H", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(rtx::RTX_PLEXPAR(c.name), c.value) << c.name;
}

// Were the key cut to its length first, 200 leading blanks would fill it and the lookup would give
// 0 instead of 3.
TEST(PlexPar, LeadingBlanksGoBeforeTheKeyIsCut) {
  hostsim::load_case(three_components());
  EXPECT_EQ(rtx::RTX_PLEXPAR(std::string(200, ' ') + "NCC"), 3);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NCC" + std::string(200, ' ')), 3);
}

// The two counts split the component total, so an empty plex gives 0 for both.
TEST(PlexPar, PseudocomponentCountsFollowTheKindValues) {
  hostsim::CaseModel none = testsupport::small_case({}, {{"A", false, 1, 1}, {"B", false, 1, 1}});
  hostsim::load_case(none);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NPCS"), 0);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NCLE"), 2);

  hostsim::CaseModel all = testsupport::small_case({}, {{"A", true, 1, 1}, {"B", true, 1, 1}});
  hostsim::load_case(all);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NPCS"), 2);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NCLE"), 0);

  hostsim::load_case(testsupport::small_case({}, {}));
  EXPECT_EQ(rtx::RTX_PLEXPAR("NPCS"), 0);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NCLE"), 0);
}

// The comparison has no tolerance. -0.0 equals zero, so component 1 joins the other two and NPCS
// is 3; then 1e-300 and -1.0 take components 2 and 3 out, leaving 1 and 2.
TEST(PlexPar, OnlyAnExactZeroMarksAPseudocomponent) {
  hostsim::load_case(three_components());
  rtx::host::set_word_real(kind_word(1), -0.0);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NPCS"), 3);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NCLE"), 0);
  rtx::host::set_word_real(kind_word(2), 1e-300);
  rtx::host::set_word_real(kind_word(3), -1.0);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NPCS"), 1);
  EXPECT_EQ(rtx::RTX_PLEXPAR("NCLE"), 2);
}

TEST(PlexPar, PropertyCountIsTheWordBeforeTheCurveTable) {
  hostsim::load_case(three_components());
  const Int table = rtx::RTX_PLEXPAR("LBPCRV");
  EXPECT_EQ(rtx::RTX_PLEXPAR("NPROP"), 3);
  // LBPCRV gives the position of the count word itself; the names start one word later, four
  // characters to a word with blanks behind.
  EXPECT_EQ(rtx::host::word_int(table), 3);
  char name[8];
  rtx::host::word_bytes(table + 1, name);
  EXPECT_EQ(std::string(name, 8), "SULF    ");
}

TEST(Gathers, FillOnlyTheListedComponents) {
  hostsim::load_case(three_components());
  // Results are stored by component number, not by place in this list: component 3 comes first but
  // fills element 2. Component 2 is not listed and keeps its filler.
  const std::array<Int, 2> idx = {3, 1};
  std::vector<Real> mw(650, -1.0), sg(650, -1.0);
  std::vector<CompId> ids(650, CompId::from_field("UNSET"));
  // A gather that succeeds leaves the error argument alone, so 42 must survive all three calls.
  Int ierr = 42;
  rtx::RTX_GETMW(2, idx, mw, ierr);
  rtx::RTX_GETSG(2, idx, sg, ierr);
  rtx::RTX_GETCID(2, idx, ids, ierr);
  EXPECT_EQ(ierr, 42);
  EXPECT_EQ(mw[0], 18.015);
  EXPECT_EQ(mw[1], -1.0);
  EXPECT_EQ(mw[2], 120.0);
  EXPECT_EQ(sg[0], 1.0);
  EXPECT_EQ(sg[1], -1.0);
  EXPECT_EQ(sg[2], 0.75);
  EXPECT_EQ(std::string(ids[0].bytes, 16), "H2O             ");
  EXPECT_EQ(ids[1], CompId::from_field("UNSET"));
  EXPECT_EQ(std::string(ids[2].bytes, 16), std::string("PC20    0F      ", 16));
}

TEST(Gathers, CopyTheWordBitForBit) {
  hostsim::load_case(three_components());
  const Real odd = -0.0;
  rtx::host::set_word_real(rtx::host::offsets1(306) + 2, odd);
  const std::array<Int, 1> idx = {2};
  std::vector<Real> mw(650, 1.0);
  Int ierr = 0;
  rtx::RTX_GETMW(1, idx, mw, ierr);
  // -0.0 == 0.0 holds, so only the sign bit shows that the word was not recomputed on the way.
  EXPECT_TRUE(std::signbit(mw[1]));
  EXPECT_EQ(mw[1], 0.0);
}

TEST(Gathers, SkipPositionsOutsideTheCallersArray) {
  hostsim::load_case(three_components());
  // Positions 0, -5 and 651 fall outside 1..650. The valid 2 stands last to show that bad
  // positions are passed over rather than ending the loop.
  const std::array<Int, 4> idx = {0, -5, 651, 2};
  std::vector<Real> sg(650, -1.0);
  std::vector<CompId> ids(650);
  Int ierr = 0;
  rtx::RTX_GETSG(4, idx, sg, ierr);
  rtx::RTX_GETCID(4, idx, ids, ierr);
  EXPECT_EQ(sg[1], 0.7);
  EXPECT_EQ(ids[1].text(), "PC135F  ");
  // N larger than the list reads no further than the list.
  rtx::RTX_GETSG(100, idx, sg, ierr);
  EXPECT_EQ(sg[0], -1.0);
}

// No filler character is blank, so both untouched text and blank padding show up.
std::vector<FixedText<20>> filled_names() {
  return std::vector<FixedText<20>>(100, FixedText<20>("12345678901234567890"));
}

std::vector<Int> positions(Int n) {
  std::vector<Int> idx;
  for (Int k = 1; k <= n; ++k) idx.push_back(k);
  return idx;
}

TEST(PropList, ThreeEntriesAreTheAssayProperties) {
  hostsim::load_case(three_components());
  auto names = filled_names();
  Int ierr = 0;
  rtx::RTX_PROPLIST(3, positions(3), names, ierr);
  EXPECT_EQ(names[0].view(), "MOLW                ");
  EXPECT_EQ(names[1].view(), "SPGR                ");
  EXPECT_EQ(names[2].view(), "VPCT                ");
  EXPECT_EQ(names[3].view(), "12345678901234567890");
}

// Host property k lands at position k + 3, behind the three assay names; a count of 5 therefore
// stops before X.
TEST(PropList, FurtherEntriesAreTheHostsPropertiesInOrder) {
  hostsim::load_case(three_components());
  auto names = filled_names();
  Int ierr = 0;
  rtx::RTX_PROPLIST(5, positions(5), names, ierr);
  EXPECT_EQ(names[0].view(), "MOLW                ");
  EXPECT_EQ(names[3].view(), "SULFUR              ");
  EXPECT_EQ(names[4].view(), "ABCDEFGH            ");
  EXPECT_EQ(names[5].view(), "12345678901234567890");
  rtx::RTX_PROPLIST(6, positions(6), names, ierr);
  EXPECT_EQ(names[5].view(), "X                   ");
}

// With a count of 0 no entry is blanked first, so characters 5 to 20 of the filler remain.
TEST(PropList, StandardNamesOverwriteOnlyTheirFirstFourCharacters) {
  hostsim::load_case(three_components());
  auto names = filled_names();
  Int ierr = 0;
  rtx::RTX_PROPLIST(0, positions(0), names, ierr);
  EXPECT_EQ(names[0].view(), "MOLW5678901234567890");
  EXPECT_EQ(names[2].view(), "VPCT5678901234567890");
}

// Positions 101 to 150 have no element in the 100-entry array and must not be written.
TEST(PropList, CountBeyondTheNamesArrayStopsAtItsEnd) {
  hostsim::load_case(three_components());
  auto names = filled_names();
  Int ierr = 0;
  rtx::RTX_PROPLIST(150, positions(150), names, ierr);
  EXPECT_EQ(names[3].view(), "SULFUR              ");
}

}  // namespace
