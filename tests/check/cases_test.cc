// `assay-host check` on every case folder of the project (tests/cases and
// examples): each gives the findings committed in tests/check/expected/
// (GROUP-NAME.txt, the case folder written as CASE), and nothing else. The
// examples are clean. With UPDATE_EXPECTED=1 the files are written from
// what the check gives instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "check.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string findings_of(const fs::path& dir) {
  const hostsim::check::CheckResult r = hostsim::check::check_case(dir);
  EXPECT_TRUE(r.loaded) << dir << ": " << r.error;
  std::string out = hostsim::check::format_text(r, /*all=*/true);
  // A check that keeps its read for a run finds the same.
  const hostsim::check::CheckResult kept =
      hostsim::check::check_case(dir, hostsim::check::KeepRead::yes);
  EXPECT_EQ(hostsim::check::format_text(kept, /*all=*/true), out) << dir;
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(kept.data != nullptr, kept.loaded);
  const std::string prefix = dir.string();
  for (std::size_t at; (at = out.find(prefix)) != std::string::npos;)
    out.replace(at, prefix.size(), "CASE");
  return out;
}

void check_group(const std::string& group) {
  const fs::path root =
      fs::path(RTX_SOURCE_DIR) / (group == "example" ? "examples" : "tests/cases");
  const fs::path expected_dir = fs::path(RTX_SOURCE_DIR) / "tests/check/expected";
  const bool update = std::getenv("UPDATE_EXPECTED") != nullptr;
  int seen = 0;
  for (const auto& e : fs::directory_iterator(root)) {
    if (!fs::exists(e.path() / "host.json")) continue;
    ++seen;
    const std::string got = findings_of(e.path());
    const fs::path want = expected_dir / (group + "-" + e.path().filename().string() + ".txt");
    if (update) {
      testsupport::write_file(want.string(), got);
      continue;
    }
    EXPECT_EQ(got, testsupport::read_file(want.string())) << e.path();
    if (group == "example") {
      // Notes (such as a property blended linearly whose name suggests an
      // index) are no problems.
      EXPECT_TRUE(got.ends_with("check: no problems found\n")) << e.path();
      EXPECT_EQ(got.find(": error: "), std::string::npos) << e.path();
      EXPECT_EQ(got.find(": warning: "), std::string::npos) << e.path();
    }
  }
  EXPECT_GT(seen, 0);
}

TEST(CheckCases, EveryCaseFolderGivesItsCommittedFindings) {
  check_group("case");
}

TEST(CheckCases, TheExamplesAreClean) {
  check_group("example");
}

}  // namespace
