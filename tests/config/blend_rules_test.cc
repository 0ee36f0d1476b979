// Blending rule lines of the configuration: what each line leaves in the
// rules, and which lines are errors (each an error box and a count).
#include "config/blend_rules.h"

#include <array>
#include <string>
#include <vector>

#include "ini_fixture.h"

namespace rtx::testing_config {
namespace {

class BlendRulesTest : public AssayIniTest {
 protected:
  // Reads the files with the property list MOLW SPGR VPCT SULFUR VISC POUR.
  void run_rules(const std::string& cfg, const std::string& blend = "") {
    place("assaycfg.ini", cfg);
    place("blendcfg.ini", blend);
    if (s.lun_cfg == 0) s.lun_cfg = lun_;
    AssayIniArgs a = s.args();
    a.prop_count = static_cast<Int>(names.size());
    a.prop_names = names;
    a.rules = &rules;
    s.take(RTX_ASSAYINI(a));
  }

  const PropertyRule& rule(Int j) const { return rules.of[static_cast<std::size_t>(j - 1)]; }

  IniStorage s;
  std::array<FixedText<20>, 6> names = {FixedText<20>("MOLW"), FixedText<20>("SPGR"),
                                        FixedText<20>("VPCT"), FixedText<20>("SULFUR"),
                                        FixedText<20>("VISC"), FixedText<20>("POUR")};
  BlendRules rules;
};

TEST_F(BlendRulesTest, LinesInEitherFileSetTheRulesOfTheirProperties) {
  run_rules("BLEND INDEX = visc refutas\nBLEND BASIS = POUR Volume\n",
            "BLEN INDE = POUR POUR\n  blend   basis   =  SULFUR   MOLE  \n");
  EXPECT_EQ(s.ierror, 0);
  EXPECT_EQ(unit6(), "");
  EXPECT_EQ(rule(4).basis, Basis::mole);
  EXPECT_FALSE(rule(4).index.has_value());
  EXPECT_FALSE(rule(5).basis.has_value());
  EXPECT_EQ(rule(5).index_or_linear(), BlendIndex::refutas);
  EXPECT_EQ(rule(5).basis_or_mass(), Basis::mass);
  EXPECT_EQ(rule(6).basis, Basis::volume);
  EXPECT_EQ(rule(6).index, BlendIndex::pour);
  EXPECT_TRUE(rules.any());
}

// A trailing '! comment' is no part of a rule line's value, as the README's
// example writes it; a rule that is wrong still names its words without it.
TEST_F(BlendRulesTest, TrailingCommentEndsTheRuleLine) {
  run_rules(
      "BLEND INDEX = VISC REFUTAS     ! viscosity by the Refutas index, on mass\n"
      "BLEND BASIS = POUR VOLUME!pour point by its index, on volume\n"
      "BLEND INDEX = POUR POUR\n"
      "BLEND BASIS = SULFUR MASS      ! the default, written out\n");
  EXPECT_EQ(s.ierror, 0);
  EXPECT_EQ(unit6(), "");
  EXPECT_EQ(rule(5).index, BlendIndex::refutas);
  EXPECT_EQ(rule(6).basis, Basis::volume);
  EXPECT_EQ(rule(6).index, BlendIndex::pour);
  EXPECT_EQ(rule(4).basis, Basis::mass);

  hostsim::clear_captured();
  run_rules("BLEND BASIS = VISC   ! no basis\nBLEND INDEX = ! none\n");
  EXPECT_EQ(s.ierror, 2);
  EXPECT_NE(unit6().find("Expected a property name and a basis in \"VISC\""), std::string::npos);
  EXPECT_NE(unit6().find("Expected a property name and an index in \"\""), std::string::npos);
  EXPECT_FALSE(rules.any());
}

TEST_F(BlendRulesTest, TheNextCallStartsWithoutRules) {
  run_rules("BLEND INDEX = VISC REFUTAS\n");
  ASSERT_TRUE(rules.any());
  run_rules("TITLE = again\n");
  EXPECT_FALSE(rules.any());
}

// Each bad line is one error; the rules it would have set stay unset.
TEST_F(BlendRulesTest, BadLinesAreCountedErrorsWithTheirBox) {
  const struct {
    std::string line;
    std::string problem;  // the box's lines after its line-number line
  } rows[] = {
      {"BLEND BASIS = VISX MASS", "       No host property is named \"VISX\"."},
      {"BLEND INDEX = VPCT LINEAR", "       No host property is named \"VPCT\"."},
      {"BLEND BASIS = MOLW MASS", "       No host property is named \"MOLW\"."},
      {"BLEND BASIS = VISC WGT",
       "       Unknown basis \"WGT\".\n       The bases are MASS, VOLUME and MOLE."},
      {"BLEND INDEX = VISC VBI",
       "       Unknown index \"VBI\".\n"
       "       The indices are LINEAR, REFUTAS, POUR, FLASH and RVP."},
      {"BLEND BASIS = VISC", "       Expected a property name and a basis in \"VISC\""},
      {"BLEND INDEX =", "       Expected a property name and an index in \"\""},
      {"BLEND INDEX = VISC REFUTAS MASS",
       "       Expected a property name and an index in \"VISC REFUTAS MASS\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    hostsim::clear_captured();
    run_rules("! rule\n" + row.line + "\n");
    const std::string want =
        reader_box({"", kReading, "", "       Invalid blend rule on line      2", row.problem, ""});
    EXPECT_EQ(unit6(), want);
    EXPECT_EQ(listing(), want);
    EXPECT_EQ(s.ierror, 1);
    EXPECT_FALSE(rules.any());
  }
}

// The first line of a property's basis (or index) holds; the second is an
// error, in the same file or the other, whatever its value.
TEST_F(BlendRulesTest, ARuleGivenTwiceIsAnError) {
  run_rules("BLEND BASIS = VISC VOLUME\nBLEND INDEX = VISC REFUTAS\n",
            "BLEND BASIS = visc VOLUME\nBLEND INDEX = Visc LINEAR\n");
  auto box = [](const char* line, const char* text) {
    return reader_box(
        {"", kReading, "", std::string("       Invalid blend rule on line ") + line, text, ""});
  };
  // Each box gives the line within its own file.
  EXPECT_EQ(unit6(), box("     1", "       The basis of \"visc\" is given twice.") +
                         box("     2", "       The index of \"Visc\" is given twice."));
  EXPECT_EQ(s.ierror, 2);
  EXPECT_EQ(rule(5).basis, Basis::volume);
  EXPECT_EQ(rule(5).index, BlendIndex::refutas);
}

// Rows that only look like rule lines are unknown keywords.
TEST_F(BlendRulesTest, OnlyTheTwoWordKeywordFieldsAreRuleLines) {
  for (const std::string line : {"BLEND BASIS VISC = MASS", "BLEND = VISC MASS",
                                 "BLEND RULE = VISC MASS", "BASIS BLEND = VISC MASS"}) {
    SCOPED_TRACE(line);
    hostsim::clear_captured();
    run_rules(line + "\n");
    EXPECT_NE(unit6().find("Invalid keywords identified on line      1"), std::string::npos);
    EXPECT_EQ(s.ierror, 1);
    EXPECT_FALSE(rules.any());
  }
}

}  // namespace
}  // namespace rtx::testing_config
