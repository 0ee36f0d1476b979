// The SPEC file of assay-host optimize: what a good file gives, and the
// diagnostic of each bad line.
#include "spec.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace hostsim::optimize {
namespace {

TEST(SpecRead, GoodFileGivesEverySetting) {
  const SpecRead r = parse_spec(
      "! lowest-cost slate\n"
      "TOTAL FLOW = 100\n"
      "OBJE = LOWEST COST\n"
      "CRUDE PRICE = 'Arab Light', 71.5\n"
      "\tcrude price = Maya 58\n"
      "CRUDE MIN FLOW = Brent 10\n"
      "CRUD MAXI SHAR = 'Maya' 0.4\r\n"
      "LIMIT = SULFUR <= 1.2\n"
      "LIMIT = API>=30\n"
      "LIMIT = SG = 0.87\n"
      "CUT LIMIT = PC650F SULFUR <= 2.5\n"
      "# end",
      "s.spec");
  ASSERT_TRUE(r.spec) << (r.diagnostics.empty() ? "" : diagnostic_text(r.diagnostics[0]));
  const Spec& s = *r.spec;
  EXPECT_EQ(s.total_flow, 100.0);
  EXPECT_EQ(s.total_pos.line, 2);
  EXPECT_EQ(s.objective, ObjectiveKind::lowest_cost);
  ASSERT_EQ(s.prices.size(), 2u);
  EXPECT_EQ(s.prices[0].crude, "Arab Light");
  EXPECT_EQ(s.prices[0].price, 71.5);
  EXPECT_EQ(s.prices[1].crude, "Maya");
  EXPECT_EQ(s.prices[1].pos.line, 5);
  ASSERT_EQ(s.bounds.size(), 2u);
  EXPECT_EQ(s.bounds[0].kind, BoundKind::min_flow);
  EXPECT_EQ(s.bounds[0].value, 10.0);
  EXPECT_EQ(s.bounds[1].kind, BoundKind::max_share);
  EXPECT_EQ(s.bounds[1].crude, "Maya");
  ASSERT_EQ(s.limits.size(), 4u);
  EXPECT_EQ(s.limits[0].quantity, "SULFUR");
  EXPECT_EQ(s.limits[0].relation, Relation::at_most);
  EXPECT_EQ(s.limits[0].value, 1.2);
  EXPECT_EQ(s.limits[0].pos.column, 19);
  EXPECT_EQ(s.limits[1].quantity, "API");
  EXPECT_EQ(s.limits[1].relation, Relation::at_least);
  EXPECT_EQ(s.limits[2].relation, Relation::equal);
  EXPECT_EQ(s.limits[3].component, "PC650F");
  EXPECT_EQ(s.limits[3].quantity, "SULFUR");
  EXPECT_EQ(s.limits[3].quantity_pos.column, 13);
}

TEST(SpecRead, TrailingCommentsAreNoPartOfTheLine) {
  const SpecRead r = parse_spec(
      "\xEF\xBB\xBFTOTAL FLOW = 100 ! kmol/h, as the configuration\n"
      "OBJECTIVE = MOST 'Crude! A'   ! the quoted name keeps its '!'\n"
      "CRUDE MAX SHARE = Maya 0.4!no blank before it\n"
      "LIMIT = SULFUR <= 1.2 ! wt% ! twice\r\n"
      "CUT LIMIT = PC650F SULFUR <= 2.5 !" +
          std::string(100000, 'x') + "\n",
      "s.spec");
  ASSERT_TRUE(r.spec) << diagnostic_text(r.diagnostics.at(0));
  EXPECT_EQ(r.spec->total_flow, 100.0);
  EXPECT_EQ(r.spec->objective_crude, "Crude! A");
  EXPECT_EQ(r.spec->bounds.at(0).value, 0.4);
  EXPECT_EQ(r.spec->limits.at(0).value, 1.2);
  EXPECT_EQ(r.spec->limits.at(0).text, "SULFUR <= 1.2");
  EXPECT_EQ(r.spec->limits.at(1).value, 2.5);
}

// Every spelling of every keyword: words compare on their first four
// characters, MIN and MAX also as MINIMUM and MAXIMUM.
TEST(SpecRead, EveryKeywordInItsSpellings) {
  struct Row {
    const char* line;
    BoundKind kind;
  };
  const Row bounds[] = {
      {"CRUDE MIN FLOW = Maya 1", BoundKind::min_flow},
      {"CRUDE MINIMUM FLOW = Maya 1", BoundKind::min_flow},
      {"crud mini flow = Maya 1", BoundKind::min_flow},
      {"CRUDE MAX FLOW = Maya 1", BoundKind::max_flow},
      {"CRUDE MAXIMUM FLOWS = Maya 1", BoundKind::max_flow},
      {"CRUDE MIN SHARE = Maya 0.5", BoundKind::min_share},
      {"CRUDE MINIMUM SHARE = Maya 0.5", BoundKind::min_share},
      {"CRUDE MAX SHARE = Maya 0.5", BoundKind::max_share},
      {"CRUDES MAXIMUM SHARES = Maya 0.5", BoundKind::max_share},
  };
  for (const Row& row : bounds) {
    const SpecRead r = parse_spec(std::string(row.line) + "\n", "s.spec");
    ASSERT_TRUE(r.spec) << row.line;
    ASSERT_EQ(r.spec->bounds.size(), 1u) << row.line;
    EXPECT_EQ(r.spec->bounds[0].kind, row.kind) << row.line;
  }
  const SpecRead r = parse_spec(
      "TOTAL FLOWS = 5\nOBJECTIVES = MOST X\nCRUDE PRICES = X 1\nLIMITS = SG <= 1\n"
      "CUT LIMITS = PC1 SG <= 1\n",
      "s.spec");
  ASSERT_TRUE(r.spec) << diagnostic_text(r.diagnostics.at(0));
  EXPECT_EQ(r.spec->total_flow, 5.0);
  EXPECT_EQ(r.spec->objective, ObjectiveKind::most_of_crude);
  EXPECT_EQ(r.spec->prices.size(), 1u);
  ASSERT_EQ(r.spec->limits.size(), 2u);
  EXPECT_EQ(r.spec->limits[1].component, "PC1");
}

TEST(SpecRead, LongLinesAndFloodsOfBadLinesAreBounded) {
  // A line longer than a line holds is named, not shown.
  std::string text = "LIMIT = SULFUR <= " + std::string(1 << 20, '1') + "\n";
  SpecRead r = parse_spec(text, "s.spec");
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(diagnostic_text(r.diagnostics[0]),
            "s.spec:1:1: error: the line is 1048594 bytes long; a line holds at most 256 before a "
            "'!' comment [spec-line-too-long]");
  // A flood of bad lines: fifty diagnostics, then the reading stops.
  text.clear();
  for (int i = 0; i < 100000; ++i) text += "FOO = 1\n";
  r = parse_spec(text, "s.spec");
  ASSERT_EQ(r.diagnostics.size(), 51u);
  EXPECT_EQ(diagnostic_text(r.diagnostics.back()),
            "s.spec:50:1: error: too many errors; the rest of the file is not read "
            "[spec-too-many-errors]");

  // The same through the file reader, a NUL line among them.
  const testsupport::TempDir tmp("spec-long");
  const std::string path = tmp.path() + "/s.spec";
  testsupport::write_file(path, std::string("TOTAL FLOW = 1\nLIMIT = SG <= 1") + '\0' + "\n" +
                                    "LIMIT = SG <= 1 !" + std::string(1 << 20, '!') + "\n" +
                                    "LIMIT = SG <= " + std::string(1 << 20, '1') + "\n");
  r = read_spec(path);
  ASSERT_EQ(r.diagnostics.size(), 2u);
  EXPECT_EQ(diagnostic_text(r.diagnostics[0]),
            path + ":2:1: error: the line holds a NUL byte [spec-control-character]");
  EXPECT_EQ(r.diagnostics[1].line, 4);
  EXPECT_EQ(r.diagnostics[1].code, "spec-line-too-long");
}

TEST(SpecRead, ByteOrderMarkReadsAlikeFromTextAndFile) {
  // The first mark is no text; a second one is, and is named the same way
  // whether the SPEC comes as text or as a file (the fuzz target found the
  // text form stripping one mark and the file form two).
  const testsupport::TempDir tmp("spec-bom");
  const std::string path = tmp.path() + "/s.spec";
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string& text :
       {bom + "TOTAL FLOW = 1\n", bom + bom + "TOTAL FLOW = 1\n", bom + bom}) {
    testsupport::write_file(path, text);
    const SpecRead from_text = parse_spec(text, path);
    const SpecRead from_file = read_spec(path);
    ASSERT_EQ(from_text.diagnostics.size(), from_file.diagnostics.size()) << text.size();
    for (std::size_t i = 0; i < from_text.diagnostics.size(); ++i) {
      EXPECT_EQ(diagnostic_text(from_text.diagnostics[i]),
                diagnostic_text(from_file.diagnostics[i]));
    }
    EXPECT_EQ(from_text.spec.has_value(), from_file.spec.has_value());
  }
  const SpecRead one = parse_spec(bom + "TOTAL FLOW = 1\n", "s.spec");
  ASSERT_TRUE(one.spec.has_value());
  EXPECT_EQ(one.spec->total_flow, 1.0);
  EXPECT_FALSE(parse_spec(bom + bom + "TOTAL FLOW = 1\n", "s.spec").diagnostics.empty());
}

TEST(SpecRead, MostOfOneCrude) {
  const SpecRead r = parse_spec("OBJECTIVE = MOST 'Arab Light'\n", "s.spec");
  ASSERT_TRUE(r.spec);
  EXPECT_EQ(r.spec->objective, ObjectiveKind::most_of_crude);
  EXPECT_EQ(r.spec->objective_crude, "Arab Light");
  EXPECT_EQ(r.spec->total_flow, 0.0);  // not given: the case's configured total
}

struct RejectRow {
  const char* text;
  const char* diagnostic;
};

// One bad line (after a good first line) and the one diagnostic it gives.
const RejectRow kRejects[] = {
    {"TOTAL FLOWS RATE = 5",
     "s.spec:2:1: error: unknown keyword 'TOTAL FLOWS RATE'; expected TOTAL "
     "FLOW, OBJECTIVE, CRUDE PRICE, CRUDE MIN|MAX FLOW|SHARE, LIMIT or CUT "
     "LIMIT [spec-unknown-keyword]"},
    {"TOTAL FLOW", "s.spec:2:11: error: expected '=' and a value [spec-missing-value]"},
    {"TOTAL FLOW = ", "s.spec:2:13: error: expected the total flow [spec-missing-value]"},
    {"TOTAL FLOW = abc",
     "s.spec:2:14: error: 'abc' is not a number (expected the total flow) "
     "[spec-not-a-number]"},
    {"TOTAL FLOW = 0", "s.spec:2:14: error: the total flow must be above 0 [spec-bad-flow]"},
    {"TOTAL FLOW = 1e400",
     "s.spec:2:14: error: '1e400' is out of range (expected the total flow) "
     "[spec-out-of-range]"},
    {"TOTAL FLOW = 100 kmol",
     "s.spec:2:18: error: unexpected 'kmol' after the value "
     "[spec-extra-text]"},
    {"TOTAL FLOW = 10",
     "s.spec:2:1: error: TOTAL FLOW is given twice (first on line 1) "
     "[spec-duplicate]"},
    {"OBJECTIVE = CHEAPEST",
     "s.spec:2:13: error: expected COST or MOST followed by a crude name "
     "[spec-bad-objective]"},
    {"OBJECTIVE = MOST",
     "s.spec:2:17: error: expected the crude to blend the most of "
     "[spec-missing-value]"},
    {"CRUDE PRICE = Maya", "s.spec:2:19: error: expected the crude's price [spec-missing-value]"},
    {"CRUDE PRICE = Maya 0,5",
     "s.spec:2:21: error: unexpected ',' after the value; a comma is "
     "not a decimal point [spec-extra-text]"},
    {"CRUDE PRICE = 'Arab Light 71",
     "s.spec:2:29: error: expected the crude's price "
     "[spec-missing-value]"},
    {"CRUDE MAX SHARE = Maya 40",
     "s.spec:2:24: error: a share is a fraction from 0 to 1 (for 40% "
     "write 0.4) [spec-bad-share]"},
    {"CRUDE MAX SHARE = Maya 35",
     "s.spec:2:24: error: a share is a fraction from 0 to 1 (for 35% write 0.35) "
     "[spec-bad-share]"},
    {"CRUDE MAX SHARE = Maya 1.0000001",
     "s.spec:2:24: error: a share is a fraction from 0 to 1 (for the whole blend write 1) "
     "[spec-bad-share]"},
    {"CRUDE MAX SHARE = Maya 1.5",
     "s.spec:2:24: error: a share is a fraction from 0 to 1 [spec-bad-share]"},
    {"CRUDE PRICE = Maya -3", "s.spec:2:20: error: a price must not be below 0 [spec-bad-price]"},
    {"LIMIT = SULFUR <= 1 2 ! two values",
     "s.spec:2:21: error: unexpected '2' after the value [spec-extra-text]"},
    {"CRUDE MIN SHARE = Maya -0.1",
     "s.spec:2:24: error: a share is a fraction from 0 to 1 "
     "[spec-bad-share]"},
    {"CRUDE MIN FLOW = Maya -1", "s.spec:2:23: error: a flow must not be below 0 [spec-bad-flow]"},
    {"CRUDE MID FLOW = Maya 1",
     "s.spec:2:1: error: unknown keyword 'CRUDE MID FLOW'; expected "
     "TOTAL FLOW, OBJECTIVE, CRUDE PRICE, CRUDE MIN|MAX FLOW|SHARE, "
     "LIMIT or CUT LIMIT [spec-unknown-keyword]"},
    {"LIMIT = SULFUR 1.2",
     "s.spec:2:9: error: expected a quantity, <=, >= or =, and a value "
     "(SULFUR <= 1.2) [spec-bad-limit]"},
    {"LIMIT = SULFUR < 1.2",
     "s.spec:2:16: error: '<' is not a relation; write <= "
     "[spec-bad-relation]"},
    {"LIMIT = SULFUR => 1.2", "s.spec:2:16: error: expected <=, >= or = [spec-bad-relation]"},
    {"LIMIT = <= 1.2",
     "s.spec:2:9: error: expected a quantity, <=, >= or =, and a value "
     "(SULFUR <= 1.2) [spec-bad-limit]"},
    {"LIMIT = SULFUR VISC <= 1.2",
     "s.spec:2:16: error: unexpected 'VISC' before the relation; "
     "expected a quantity, <=, >= or =, and a value (SULFUR <= 1.2) "
     "[spec-bad-limit]"},
    {"LIMIT = SULFUR <= 1,2",
     "s.spec:2:20: error: unexpected ',' after the value; a comma is not "
     "a decimal point [spec-extra-text]"},
    {"LIMIT = SULFUR <= high",
     "s.spec:2:19: error: 'high' is not a number (expected the limit's "
     "value) [spec-not-a-number]"},
    {"CUT LIMIT = SULFUR <= 2",
     "s.spec:2:13: error: expected a component id, a property, <=, >= "
     "or =, and a value (PC650F SULFUR <= 2.5) [spec-bad-limit]"},
    {"LIMIT = SULFUR <= 1\x01",
     "s.spec:2:20: error: the line holds a control character "
     "[spec-control-character]"},
};

TEST(SpecRead, RejectTable) {
  for (const RejectRow& row : kRejects) {
    const SpecRead r = parse_spec(std::string("TOTAL FLOW = 100\n") + row.text + "\n", "s.spec");
    EXPECT_FALSE(r.spec) << row.text;
    ASSERT_EQ(r.diagnostics.size(), 1u) << row.text;
    EXPECT_EQ(diagnostic_text(r.diagnostics[0]), row.diagnostic) << row.text;
  }
}

TEST(SpecRead, EveryBadLineIsReported) {
  const SpecRead r = parse_spec("FOO = 1\nLIMIT = X < 1\nTOTAL FLOW = -1\n", "s.spec");
  ASSERT_EQ(r.diagnostics.size(), 3u);
  EXPECT_EQ(r.diagnostics[0].line, 1);
  EXPECT_EQ(r.diagnostics[1].line, 2);
  EXPECT_EQ(r.diagnostics[2].line, 3);
}

TEST(SpecRead, MissingFileIsOneDiagnostic) {
  const SpecRead r = read_spec("/nonexistent/x.spec");
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(diagnostic_text(r.diagnostics[0]),
            "/nonexistent/x.spec: error: not a readable file [spec-unreadable]");
}

}  // namespace
}  // namespace hostsim::optimize
