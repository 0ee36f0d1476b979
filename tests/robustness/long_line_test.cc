// Memory stays flat whatever the length of an input line: only the first
// bytes of a line are kept. A 200 MB assay line and a 200 MB comment of the
// configuration cost the runner no more than a few MB over the same case
// with short lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assay_host_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

const char* kHostJson = R"({"properties": ["SULFUR"], "components": [
  {"id": "PC135F", "pseudo": true, "sg": 0.7, "mw": 100.0}],
 "blocks": [{"name": "MIXER", "outlets": ["CRUDE"]}],
 "streams": [{"name": "CRUDE", "curves": {"SULFUR": [0.1]}}]})";

// Starts `assay-host run DIR` in a forked child (not spawned: a child
// that shares the test's memory until it runs the runner would count the
// test's own peak as its own).
pid_t forked_assay_host(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open((dir + "/runner.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(out, 2);
    // The module's memory: the check that run makes first is left out.
    ::execl(RTX_ASSAY_HOST, RTX_ASSAY_HOST, "run", "--no-check", dir.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// Peak resident memory (kB) of a run whose assay and configuration carry a
// line of `filler` bytes.
long peak_of_run(std::size_t filler, std::string& history) {
  const testsupport::TempDir temp("long-line");
  const std::string& dir = temp.path();
  write_file(dir + "/host.json", kHostJson);
  write_file(dir + "/assaycfg.ini",
             "!" + std::string(filler, 'c') +
                 "\nASSAY BLEND BLOCK = MIXER\nCRUDE NAME 1 = ARAB\nCRUDE FILE 1 = arab.tbl\n"
                 "CRUDE 1 IN BLEND = ARAB\nCRUDE 1 FLOW RATE = 1\n");
  write_file(dir + "/arab.tbl", "x" + std::string(filler, '5') +
                                    "\n**** PROPERTY (VPCT)\n  ** COMP PC135F    10.0\n\n"
                                    "**** PROPERTY (SPGR)\n  ** COMP PC135F    0.8" +
                                    std::string(filler, ' ') +
                                    "\n\n**** PROPERTY (MOLW)\n  ** COMP PC135F    200.0\n\n"
                                    "**** PROPERTY (SULFUR)\n  ** COMP PC135F    5.0\n");
  long peak = -1;
  const int rc = robustness::wait_assay_host(forked_assay_host(dir), &peak);
  EXPECT_EQ(rc, 0) << read_file(dir + "/runner.err");
  history = read_file(dir + "/history.log");
  return peak;
}

TEST(LongLines, MemoryStaysFlatWhateverTheLineLength) {
  std::string short_history, long_history;
  const long base = peak_of_run(10, short_history);
  const long peak = peak_of_run(200u << 20, long_history);
  ASSERT_GT(base, 0);
  EXPECT_LT(peak - base, 16 * 1024) << "peak " << peak << " kB against " << base << " kB";
  // The long lines change nothing the run reads.
  EXPECT_EQ(long_history, short_history);
}

}  // namespace
