// Nothing lost: a run killed while it writes a large "update_blend.rpt"
// leaves the previous run's "update_blend.rpt" and "newcrude.ebs" as they
// were, byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "assay_host_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;

// A partly written report: the host writes files under a temporary name
// beside the final one.
bool report_part_exists(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().filename().string().rfind(".update_blend.rpt.part-", 0) == 0) return true;
  return false;
}

// Polls for the partly written report while the child runs; kills the
// child with SIGKILL as soon as the report is being written. Returns
// whether the kill landed while the child was still writing.
bool kill_while_writing_report(pid_t child, const std::string& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (report_part_exists(dir)) {
      kill(child, SIGKILL);
      // Killed, and the report still only partly written: the kill landed
      // in the middle of the write.
      return robustness::wait_assay_host(child) == 128 + SIGKILL && report_part_exists(dir);
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return false;  // ended first
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGKILL);
  robustness::wait_assay_host(child);
  return false;
}

TEST(NothingLost, KilledRunLeavesThePreviousReportAndScriptIntact) {
  const testsupport::TempDir temp("kill");
  const std::string& dir = temp.path();
  ASSERT_FALSE(dir.empty());
  const std::string make_case = std::string("python3 ") + RTX_SOURCE_DIR + "/bench/make_case " +
                                dir + " --form table --prnt DEBUG --seed 3 >/dev/null";
  ASSERT_EQ(std::system(make_case.c_str()), 0);

  ASSERT_EQ(robustness::run_assay_host(dir), 0) << read_file(dir + "/runner.err");
  const std::string blend = read_file(dir + "/blendcfg.ini");
  // A run with another flow for the first entry writes a different report
  // and script; it is killed half way through the report. A run that ends
  // before the kill lands (a busy machine) leaves its own report: the next
  // try starts from that one, with yet another flow.
  bool landed = false;
  for (int attempt = 0; attempt < 5 && !landed; ++attempt) {
    const std::string report = read_file(dir + "/update_blend.rpt");
    const std::string script = read_file(dir + "/newcrude.ebs");
    ASSERT_GT(report.size(), 1000000u);  // large enough to be caught half way
    ASSERT_FALSE(script.empty());
    testsupport::write_file(dir + "/blendcfg.ini",
                            blend + "CRUDE 1 FLOW RATE = " + std::to_string(99 - attempt) + ".0\n");
    pid_t child = robustness::start_assay_host(dir, {}, "", {"--no-check"});
    ASSERT_GT(child, 0);
    landed = kill_while_writing_report(child, dir);
    if (!landed) continue;
    EXPECT_TRUE(read_file(dir + "/update_blend.rpt") == report)
        << "update_blend.rpt was changed by the killed run";
    EXPECT_TRUE(read_file(dir + "/newcrude.ebs") == script)
        << "newcrude.ebs was changed by the killed run";
  }
  EXPECT_TRUE(landed) << "every run ended before the kill landed in the report";
}

}  // namespace
