// assay-host import and new-case as a user runs them: every shared record
// imports within the closure tolerances, a case made from two records
// runs, checks, reports and optimises, and import into a case writes the
// assay and the crude-list lines, or nothing when it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "test_support.h"

namespace {

using testsupport::read_file;
using testsupport::run_host;

std::string record(const std::string& id) {
  return std::string(RTX_SOURCE_DIR) + "/examples/real-crudes/records/" + id + ".json";
}

// The worst difference of a quantity over a closure's cut rows, relative
// to the record's value or absolute.
double worst(const nlohmann::json& closure, const std::string& quantity, bool relative, bool cuts) {
  double w = 0.0;
  for (const auto& row : closure["rows"]) {
    if ((row["sample"] == "whole crude") == cuts || row["quantity"] != quantity) continue;
    const double rec = row["record"], imp = row["imported"];
    w = std::max(w, relative ? std::abs(imp - rec) / std::abs(rec) : std::abs(imp - rec));
  }
  return w;
}

// The done-when figures: cut yields within 0.1 vol %, cut densities within
// 0.1 %, cut sulfur within 1 %, whole-crude API within 1.0° for the seven
// cut tables; whole-crude density and sulfur within 0.5 % for the five
// curves. Printed as the README's table.
TEST(ImportRecords, EverySharedRecordImportsWithinTheClosureTolerances) {
  testsupport::TempDir dir("import-records");
  const char* const ids[] = {"EX00003", "EX00006", "EX00009", "EX00011", "EX00016", "EX00022",
                             "EX00052", "EC00507", "EC00523", "EC00736", "NO00001", "NO00002"};
  std::printf("%-8s %-22s %9s %9s %9s %9s %9s\n", "record", "crude", "yield", "SG %", "S %", "API",
              "S whole %");
  for (const char* id : ids) {
    const std::string c = dir.path() + "/" + id;
    const auto r = run_host({"new-case", c, "--record", record(id)});
    ASSERT_EQ(r.rc, 0) << id << "\n" << r.out << r.err;
    std::string closure_file;
    for (const auto& e : std::filesystem::directory_iterator(c)) {
      if (e.path().string().ends_with(".closure.json")) closure_file = e.path().string();
    }
    const nlohmann::json j = nlohmann::json::parse(read_file(closure_file));
    EXPECT_TRUE(j["passed"].get<bool>()) << id;
    if (std::string(id).starts_with("EX")) {
      const double yield = worst(j, "yield vol %", false, true), sg = worst(j, "SG", true, true);
      const double s = worst(j, "SULFUR wt %", true, true), api = worst(j, "API", false, false);
      EXPECT_LE(yield, 0.1) << id;
      EXPECT_LE(sg, 0.001) << id;
      EXPECT_LE(s, 0.01) << id;
      EXPECT_LE(api, 1.0) << id;
      std::printf("%-8s %-22s %9.2g %9.2g %9.2g %9.3f %9.3f\n", id,
                  j["crude"].get<std::string>().c_str(), yield, 100 * sg, 100 * s, api,
                  100 * worst(j, "SULFUR wt %", true, false));
    } else {
      const double sg = worst(j, "SG", true, false);
      EXPECT_LE(sg, 0.005) << id;
      const bool has_sulfur = read_file(closure_file).find("SULFUR") != std::string::npos;
      if (has_sulfur) {
        EXPECT_LE(worst(j, "SULFUR wt %", true, false), 0.005) << id;
      }
      std::printf(
          "%-8s %-22s %9s %9.2g %9s %9s %9s\n", id, j["crude"].get<std::string>().c_str(), "-",
          100 * sg, "-", "-",
          has_sulfur ? std::to_string(100 * worst(j, "SULFUR wt %", true, false)).c_str() : "none");
    }
  }
}

TEST(NewCase, FromTwoRecordsRunsChecksReportsAndOptimises) {
  testsupport::TempDir dir("import-new-case");
  const std::string c = dir.path() + "/case";
  const auto made = run_host({"new-case", c, "--record", record("EX00009"), "--record",
                              record("EC00507"), "--flows", "70", "30"});
  ASSERT_EQ(made.rc, 0) << made.out << made.err;
  EXPECT_NE(made.out.find("Brent Blend (" + record("EX00009") +
                          "): shaped on its cut table, closure passed"),
            std::string::npos);
  EXPECT_NE(read_file(c + "/blendcfg.ini").find("CRUDE 1 FLOW RATE = 70\n"), std::string::npos);
  const auto check = run_host({"check", c});
  EXPECT_EQ(check.rc, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "check: no problems found\n");
  const auto run = run_host({"run", c});
  ASSERT_EQ(run.rc, 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("outcome: completed\n", 0), 0u) << run.out;
  const auto report = run_host({"report", c});
  EXPECT_EQ(report.rc, 0) << report.err;
  testsupport::write_file(dir.path() + "/spec",
                          "TOTAL FLOW = 100\nOBJECTIVE = MOST 'Brent Blend'\n"
                          "CRUDE MIN SHARE = 'Alaska North Slope' 0.25\n"
                          "LIMIT = SULFUR <= 1.0\nLIMIT = POUR <= 30\n");
  const auto opt =
      run_host({"optimize", c, "--spec", dir.path() + "/spec", "--out", dir.path() + "/blend.ini"});
  EXPECT_EQ(opt.rc, 0) << opt.out << opt.err;
  EXPECT_NE(opt.out.find("round trip: passed"), std::string::npos) << opt.out;
}

TEST(NewCase, RefusesAnOccupiedFolderAndWritesNothingForABadRecord) {
  testsupport::TempDir dir("import-new-case-bad");
  const auto occupied = run_host({"new-case", dir.path(), "--record", record("EX00009")});
  testsupport::write_file(dir.path() + "/x", "");
  const auto again = run_host({"new-case", dir.path(), "--record", record("EX00009")});
  EXPECT_EQ(again.rc, 2);
  EXPECT_EQ(again.err, "assay-host new-case: " + dir.path() +
                           ": exists and is not an empty folder; new-case "
                           "writes a new case\n");
  testsupport::write_file(dir.path() + "/bad.json", "{\"sub_samples\": []}");
  const auto bad = run_host({"new-case", dir.path() + "/c", "--record", record("EX00009"),
                             "--record", dir.path() + "/bad.json"});
  EXPECT_EQ(bad.rc, 2);
  EXPECT_EQ(bad.err, "assay-host new-case: " + dir.path() +
                         "/bad.json: sub_samples: empty: the record holds no "
                         "sample\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/c"));
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++left;
  EXPECT_EQ(left, 7u);  // the first case's five files, x and bad.json: nothing of the refused case
  (void)occupied;
}

TEST(Import, IntoACaseWritesTheAssayAndPrintsTheCrudeListLines) {
  testsupport::TempDir dir("import-into");
  const std::string c = dir.path() + "/case";
  ASSERT_EQ(run_host({"new-case", c, "--record", record("EX00003")}).rc, 0);
  const auto r = run_host({"import", record("EX00052"), "--case", c, "--name", "Zakum"});
  ASSERT_EQ(r.rc, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("written: " + c +
                       "/zakum.tbl\n"
                       "crude-list lines to add (n: a free crude-list number, 1 to 200):\n"
                       "CRUDE NAME n = Zakum\nCRUDE FILE n = zakum.tbl\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(read_file(c + "/zakum.tbl").find("**** PROPERTY (POUR)\n"), std::string::npos);
  EXPECT_TRUE(testsupport::file_exists(c + "/zakum.tbl.closure.json"));
  // Again: the default file is not replaced; --out names it to replace it.
  const auto again = run_host({"import", record("EX00052"), "--case", c, "--name", "Zakum"});
  EXPECT_EQ(again.rc, 2);
  EXPECT_EQ(again.err, "assay-host import: " + c +
                           "/zakum.tbl: exists; import does not replace an assay unless "
                           "--out names it\n");
  EXPECT_EQ(run_host({"import", record("EX00052"), "--case", c, "--name", "Zakum", "--out",
                      c + "/zakum.tbl"})
                .rc,
            0);
}

TEST(Import, RefusesACaseWithoutBoilingPointsAndWritesNothing) {
  testsupport::TempDir dir("import-refused");
  const std::string c = std::string(RTX_SOURCE_DIR) + "/examples/two-crudes";
  const auto r =
      run_host({"import", record("EX00003"), "--case", c, "--out", dir.path() + "/a.tbl"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.err,
            "assay-host import: " + c +
                "/host.json: components[4].nbp: missing: pseudocomponent PC100F "
                "has no normal boiling point (K), and import needs one per pseudocomponent\n");
  EXPECT_FALSE(testsupport::file_exists(dir.path() + "/a.tbl"));
}

TEST(Import, AClosureThatFailsWritesNoAssayAndExitsOne) {
  testsupport::TempDir dir("import-closure");
  const std::string c = dir.path() + "/case";
  ASSERT_EQ(run_host({"new-case", c, "--record", record("EX00003")}).rc, 0);
  // A pour point no pseudocomponent may take (below the shapes' -150 °C floor).
  testsupport::write_file(dir.path() + "/s.csv",
                          "name,from (C),to (C),yield (vol%),density (kg/m3),pour (C)\n"
                          "Light,,200,40,750,-200\nHeavy,200,,60,920,20\n");
  const auto r = run_host({"import", dir.path() + "/s.csv", "--case", c});
  EXPECT_EQ(r.rc, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("FAILS"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "assay-host import: " + dir.path() +
                       "/s.csv: the closure fails (see the table); the assay is "
                       "not written\n");
  EXPECT_FALSE(testsupport::file_exists(c + "/s.tbl"));
}

}  // namespace

namespace {

// examples/real-crudes is what new-case writes from its four records, and
// it checks clean (run checks it first).
TEST(RealCrudesExample, IsNewCasesOutputAndChecksClean) {
  const std::string example = std::string(RTX_SOURCE_DIR) + "/examples/real-crudes";
  testsupport::TempDir dir("import-example");
  const std::string c = dir.path() + "/rc";
  const std::string rec = example + "/records/";
  const auto r = run_host({"new-case", c, "--record", rec + "EX00003.json", "--record",
                           rec + "EX00006.json", "--record", rec + "EX00009.json", "--record",
                           rec + "EC00507.json", "--flows", "30", "20", "30", "20"});
  ASSERT_EQ(r.rc, 0) << r.err;
  for (const char* f : {"host.json", "assaycfg.ini", "blendcfg.ini", "azeri_light.tbl",
                        "basrah.tbl", "brent_blend.tbl", "alaska_north_slope.tbl"}) {
    EXPECT_EQ(read_file(c + "/" + f), read_file(example + "/" + f)) << f;
  }
  const auto check = run_host({"check", example});
  EXPECT_EQ(check.rc, 0);
  EXPECT_EQ(check.out, "check: no problems found\n");
}

}  // namespace
