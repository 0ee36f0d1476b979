// The blend of two entries, checked through the DEBUG blend property tables
// and through the specific gravity and molecular weight left in the plex.
#include "driver_fixture.h"

namespace drivertest {
namespace {

// H2O, PC1 and PC2; the assays below give volume to PC1 only.
hostsim::CaseModel three_components() {
  hostsim::CaseModel m = water_and_pc1();
  m.components.push_back({"PC2", true, 0.75, 120.0, 0.0, 0.0, {}});
  m.streams[0].curves = {{0.1, 0.2}};
  return m;
}

// The expected record of one component in a blend property table: the
// identifier line, then the 51 fields six to a line behind 9 blanks.
std::string table_record(const std::string& id, const std::vector<std::string>& fields) {
  std::string padded = id;
  padded.resize(8, ' ');
  std::string text = " " + padded + "\n";
  for (std::size_t i = 0; i < fields.size(); i += 6) {
    text += std::string(9, ' ');
    for (std::size_t j = i; j < i + 6 && j < fields.size(); ++j) text += fields[j];
    text += "\n";
  }
  return text;
}

// Entries 1 and 2, then the same field for slots 3..50, then the blend.
std::vector<std::string> slot_fields(const std::string& e1, const std::string& e2,
                                     const std::string& rest, const std::string& blend) {
  std::vector<std::string> f = {e1, e2};
  f.insert(f.end(), 48, rest);
  f.push_back(blend);
  return f;
}

// The record of component id in the table of property prop (the name as
// the table heading shows it, 8 characters), or "" when absent.
std::string written_record(const std::string& listing, const std::string& prop8,
                           const std::string& id) {
  const std::string heading = "  >>>>> BLEND PROPERTY:   " + prop8 + "\n";
  std::size_t at = listing.find(heading);
  if (at == std::string::npos) return "";
  std::string padded = id;
  padded.resize(8, ' ');
  at = listing.find("\n " + padded + "\n", at);
  if (at == std::string::npos) return "";
  std::size_t end = at + 1;
  for (int line = 0; line < 10; ++line) end = listing.find('\n', end) + 1;
  return listing.substr(at + 1, end - at - 1);
}

class Blend : public DriverRun {
 protected:
  // Entries ARAB (flow 1) and BRENT (flow 3) with PC1 at v 10/30,
  // s 0.8/0.9, m 200/300 and the given sulfur values ("" for none).
  rtx::Int run_two_entries(const std::string& sulfur1, const std::string& sulfur2) {
    file("assaycfg.ini",
         "REPORT FORMAT = DEBUG\n" + crude_list({{"ARAB", "arab.tbl"}, {"BRENT", "brent.tbl"}}));
    file("blendcfg.ini", blend_list({{"ARAB", "1"}, {"BRENT", "3"}}));
    file("arab.tbl", pc1_assay("10.0", "0.8", "200.0", sulfur1));
    file("brent.tbl", pc1_assay("30.0", "0.9", "300.0", sulfur2));
    return run(three_components());
  }
};

TEST_F(Blend, TwoEntriesAreAveragedByEachPropertysBasis) {
  ASSERT_EQ(run_two_entries("5.0", "7.0"), 0) << unit6();
  EXPECT_EQ(written_record(listing(), "SPGR    ", "PC1"),
            table_record("PC1", slot_fields(" 0.80000    ", " 0.90000    ", " 0.70000    ",
                                            " 0.89000    ")));
  EXPECT_EQ(written_record(listing(), "MOLW    ", "PC1"),
            table_record("PC1", slot_fields("  200.00    ", "  300.00    ", "  100.00    ",
                                            "  287.10    ")));
  EXPECT_EQ(written_record(listing(), "SULFUR  ", "PC1"),
            table_record("PC1", slot_fields("  5.0000    ", "  7.0000    ", " -9999.0    ",
                                            "  6.8202    ")));
  const std::string vpct = written_record(listing(), "VPCT    ", "PC1");
  EXPECT_TRUE(ends_with(vpct, "  25.000    \n")) << vpct;

  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_NEAR(after.components[1].sg, 0.89, 1e-12);
  EXPECT_NEAR(after.components[1].mw, 89.0 / 0.31, 1e-9);
  EXPECT_EQ(hostsim::heap_words_in_use(), 0);
}

// PC2 has no volume in any entry: nothing is blended for it, the blend slot
// keeps the seeded plex values and so does the plex.
TEST_F(Blend, ComponentWithoutVolumeKeepsThePlexValues) {
  ASSERT_EQ(run_two_entries("5.0", "7.0"), 0);
  EXPECT_EQ(written_record(listing(), "SPGR    ", "PC2"),
            table_record("PC2", std::vector<std::string>(51, " 0.75000    ")));
  EXPECT_EQ(written_record(listing(), "MOLW    ", "PC2"),
            table_record("PC2", std::vector<std::string>(51, "  120.00    ")));
  EXPECT_EQ(written_record(listing(), "SULFUR  ", "PC2"),
            table_record("PC2", std::vector<std::string>(51, " -9999.0    ")));
  const hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.components[2].sg, 0.75);
  EXPECT_EQ(after.components[2].mw, 120.0);
}

// A missing value adds nothing, but its entry still weighs in the
// denominator; -990.0 and below count as missing.
TEST_F(Blend, MissingValuesKeepTheirEntrysWeight) {
  struct Case {
    std::string sulfur1, sulfur2;
    std::string field1, field2;  // the entries' values as the table shows them
    std::string blend;
  };
  const Case cases[] = {
      {"5.0", "", "  5.0000    ", " -9999.0    ", " 0.44944    "},        // 40 / 89
      {"-990.0", "7.0", " -990.00    ", "  7.0000    ", "  6.3708    "},  // 567 / 89
      {"-989.9", "7.0", " -989.90    ", "  7.0000    ", " -82.609    "},  // (567 - 7919.2) / 89
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run_two_entries(c.sulfur1, c.sulfur2), 0) << c.sulfur1;
    EXPECT_EQ(written_record(listing(), "SULFUR  ", "PC1"),
              table_record("PC1", slot_fields(c.field1, c.field2, " -9999.0    ", c.blend)))
        << c.sulfur1 << " / " << c.sulfur2;
  }
}

// The mole sum takes an entry's term only once the volume so far is
// positive: ARAB's negative volume percent brings none.
TEST_F(Blend, MoleTermWaitsForPositiveVolume) {
  file("assaycfg.ini",
       "REPORT FORMAT = DEBUG\n" + crude_list({{"ARAB", "arab.tbl"}, {"BRENT", "brent.tbl"}}));
  file("blendcfg.ini", blend_list({{"ARAB", "1"}, {"BRENT", "3"}}));
  file("arab.tbl", pc1_assay("-10.0", "0.8", "200.0", "5.0"));
  file("brent.tbl", pc1_assay("30.0", "0.9", "300.0", "7.0"));
  ASSERT_EQ(run(three_components()), 0) << unit6();
  // MOLW on the mole basis: (200 * -8 / 200 + 300 * 81 / 300) / (81 / 300).
  EXPECT_NEAR(hostsim::save_case().components[1].mw, 73.0 / 0.27, 1e-9);
}

TEST_F(Blend, DebugRunListsTheConfigurationAndTheEntrySummaries) {
  ASSERT_EQ(run_two_entries("5.0", "7.0"), 0);
  const std::string& nh = listing();
  std::string flows = "  ASSAYRTI: CRFLOW =  1.0 3.0";
  for (int i = 0; i < 48; ++i) flows += " 0.0";
  EXPECT_NE(nh.find("\n" + flows + "\n"), std::string::npos);
  EXPECT_NE(nh.find("\n  ASSAYRTI: PRNT   = DEBUG   \n"), std::string::npos);
  EXPECT_NE(nh.find("\n ASSAYRTI: COMPNAME(       3) = PC2     \n"), std::string::npos);
  EXPECT_NE(nh.find("\n ASSAYRTI: COMPNAME(       4) =         \n"), std::string::npos);
  EXPECT_NE(nh.find("\n    3     3  PC2           0.7500\n"), std::string::npos);  // SG table
  EXPECT_NE(nh.find("\n    3     3  PC2         120.0000\n"), std::string::npos);  // MW table
  // Component lines of entry 2: v, s and the running sums.
  EXPECT_NE(nh.find("\nH2O           0.0000      1.0000      0.0000      0.0000\n"
                    "PC1          30.0000      0.9000     30.0000     27.0000\n"
                    "PC2           0.0000      0.7500     30.0000     27.0000\n"),
            std::string::npos);
  EXPECT_NE(stdout_().find(
                lines({"", repeated("  ", 46, '='), "  Starting reads of assay files ...", ""})),
            std::string::npos);
  // One rule before each property's table and one after the last.
  const std::string rule = repeated("\n  ", 43, '=') + "\n";
  std::size_t rules = 0;
  for (std::size_t at = nh.find(rule); at != std::string::npos; at = nh.find(rule, at + 1)) ++rules;
  EXPECT_EQ(rules, 5u);
}

}  // namespace
}  // namespace drivertest
