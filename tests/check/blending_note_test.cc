// The check's note on properties whose names suggest a blending index but
// that the configuration blends linearly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check.h"

namespace {

namespace fs = std::filesystem;
using hostsim::check::Finding;
using hostsim::check::Severity;

// Runs the check on `dir` and keeps just the findings whose code is C020, in the order check_case
// reports them, so that the tests below can index the result. A failed load is recorded with
// EXPECT, not ASSERT, because ASSERT needs a function that returns void.
std::vector<Finding> notes_c018(const fs::path& dir) {
  const hostsim::check::CheckResult r = hostsim::check::check_case(dir);
  EXPECT_TRUE(r.loaded) << r.error;
  std::vector<Finding> found;
  for (const Finding& f : r.findings)
    if (f.code == "C020") found.push_back(f);
  return found;
}

TEST(BlendingNote, LinearlyBlendedViscosityAndPourPointAreNoted) {
  const std::vector<Finding> notes = notes_c018(fs::path(RTX_SOURCE_DIR) / "examples/three-crudes");
  // Another count ends the test here, since the lines below index notes[0] and notes[1].
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].severity, Severity::note);
  EXPECT_EQ(
      notes[0].message,
      "host property 'VISC' is blended linearly by mass; its name suggests the REFUTAS index");
  EXPECT_EQ(notes[0].hint, "add 'BLEND INDEX = VISC REFUTAS' to the configuration");
  EXPECT_EQ(notes[1].message,
            "host property 'POUR' is blended linearly by mass; its name suggests the POUR index");
  // POUR needs two lines where VISC needs one: the case blends both by mass, which the REFUTAS
  // hint leaves as it is, while the hint for the POUR index also changes the basis to volume.
  EXPECT_EQ(notes[1].hint,
            "add 'BLEND INDEX = POUR POUR' and 'BLEND BASIS = POUR VOLUME' to the configuration");
  EXPECT_EQ(fs::path(notes[0].file).filename(), "host.json");
  EXPECT_GT(notes[0].line, 0);
}

TEST(BlendingNote, PropertiesUnderTheirIndicesAreNotNoted) {
  EXPECT_TRUE(notes_c018(fs::path(RTX_SOURCE_DIR) / "tests/cases/rules-blend").empty());
}

// Each refused rule line is an error at its line and at the column of the
// word that is wrong.
TEST(BlendingRuleLines, EachRefusedLineIsAnErrorAtItsWord) {
  const hostsim::check::CheckResult r =
      hostsim::check::check_case(fs::path(RTX_SOURCE_DIR) / "tests/cases/rules-config-errors");
  ASSERT_TRUE(r.loaded) << r.error;
  std::vector<std::string> got;
  for (const Finding& f : r.findings) {
    if (f.code != "C021") continue;
    EXPECT_EQ(f.severity, Severity::error);
    got.push_back(fs::path(f.file).filename().string() + ":" + std::to_string(f.line) + ":" +
                  std::to_string(f.column) + " " + f.hint);
  }
  // 'BLEND INDEX = ' and 'BLEND BASIS = ' take 14 characters each, so the property name starts in
  // column 15; after a four-letter name and a blank, the second word starts in column 20. The
  // comparison below covers order and count too, so an extra or missing C021 finding also fails.
  const std::vector<std::string> want = {
      "assaycfg.ini:6:15 write 'VISC'",
      "assaycfg.ini:7:15 name a property of host.json",
      "assaycfg.ini:8:20 write MASS, VOLUME or MOLE",
      "assaycfg.ini:9:20 write 'REFUTAS'",
      "assaycfg.ini:10:15 write e.g. 'BLEND INDEX = VISC REFUTAS'",
      "assaycfg.ini:11:15 write e.g. 'BLEND INDEX = VISC REFUTAS'",
      "assaycfg.ini:12:14 write e.g. 'BLEND INDEX = VISC REFUTAS'",
      "blendcfg.ini:2:15 keep one BLEND BASIS and one BLEND INDEX line for each property",
      "blendcfg.ini:3:15 keep one BLEND BASIS and one BLEND INDEX line for each property",
  };
  EXPECT_EQ(got, want);
}

}  // namespace
