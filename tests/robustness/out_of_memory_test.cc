// Memory that runs out: every command under a range of address-space
// limits (setrlimit in the child) either does its work (exit 0) or ends
// with status 6 and "out of memory" on standard error; never a blend
// failure, findings or an LP of data it could not hold. optimize and sweep
// may instead fail (exit 1) on a run of the module that ended with status
// 6, which they name. Sanitizer builds reserve terabytes of address space,
// so there the test is skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define RTX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define RTX_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;

TEST(OutOfMemory, EveryCommandWorksOrEndsWithStatusSix) {
#ifdef RTX_SANITIZED
  GTEST_SKIP() << "a sanitizer build needs more address space than any limit here";
#endif
  const testsupport::TempDir root("out-of-memory");
  ASSERT_FALSE(root.path().empty());
  const std::string dir = root.path() + "/case", spec = root.path() + "/blend.spec";
  fs::copy(std::string(RTX_SOURCE_DIR) + "/examples/three-crudes", dir);
  fs::copy_file(std::string(RTX_SOURCE_DIR) + "/examples/three-crudes.spec", spec);
  ASSERT_EQ(testsupport::run_host({"run", dir}).rc, 0);
  // A host.json that is large with blanks: loading it is what runs out first.
  const std::string large = root.path() + "/large-host-json";
  fs::copy(dir, large);
  testsupport::write_file(large + "/host.json",
                          read_file(dir + "/host.json") + std::string(std::size_t{8} << 20, ' '));
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool runs_the_module;  // optimize and sweep: a run of theirs may end with 6
  } commands[] = {
      {"run", {"run", dir}, false},
      {"check", {"check", dir}, false},
      {"check --format json", {"check", dir, "--format", "json"}, false},
      {"check of a large host.json", {"check", large}, false},
      {"report", {"report", dir}, false},
      {"optimize", {"optimize", dir, "--spec", spec}, true},
      {"sweep",
       {"sweep", dir, "--crude", "Maya", "--from", "0", "--to", "0.5", "--steps", "2"},
       true},
  };
  for (const auto& c : commands) {
    int out_of_memory = 0, done = 0;
    for (const std::uint64_t mb : {10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 64, 256}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(mb) + " MB");
      const testsupport::HostRun o = testsupport::run_host(c.args, {}, "", mb << 20);
      // Too little for the loader to map the program, or the module the
      // run loads, at all.
      if (o.rc == 127 || (o.rc == 2 && o.err.find("failed to map segment from shared object") !=
                                           std::string::npos))
        continue;
      if (o.rc == 0) {
        ++done;
      } else if (o.rc == 6) {
        ++out_of_memory;
        EXPECT_NE(o.err.find("out of memory"), std::string::npos) << o.err;
      } else {
        EXPECT_TRUE(c.runs_the_module && o.rc == 1 &&
                    (o.out + o.err).find("status 6") != std::string::npos)
            << o.rc << ": " << o.out << o.err;
      }
    }
    EXPECT_GT(out_of_memory, 0) << c.name;
    EXPECT_GT(done, 0) << c.name;
  }
}

// The host's heap refusing the store for want of memory (a planted fault,
// so also under sanitizers): the check that a run makes first ends it with
// status 6; without the check the module itself only sees a store that
// holds nothing and ends in its blend failure box, and the run is status 6
// all the same, named, with no summary.
TEST(OutOfMemory, HeapThatCannotGrowIsStatusSixNamedOnce) {
  const testsupport::TempDir root("out-of-memory-heap");
  ASSERT_FALSE(root.path().empty());
  const std::string dir = root.path() + "/case";
  fs::copy(std::string(RTX_SOURCE_DIR) + "/examples/three-crudes", dir);
  const std::string fault = "ASSAY_HOST_FAULTS=heap:grow:ENOMEM";
  const testsupport::HostRun checked = testsupport::run_host({"run", dir}, {fault});
  EXPECT_EQ(checked.rc, 6);
  EXPECT_EQ(checked.err, "assay-host: out of memory\n");
  const testsupport::HostRun r = testsupport::run_host({"run", "--no-check", dir}, {fault});
  EXPECT_EQ(r.rc, 6);
  EXPECT_EQ(r.err,
            "assay-host: out of memory: the host's heap could not give the module 3315000 words\n"
            "assay-host: unexpected failure of the module: see " +
                dir + "/unit6.log\n");
  EXPECT_EQ(r.out.rfind("outcome: unexpected failure\n", 0), 0u) << r.out;
  EXPECT_NE(read_file(dir + "/listing.log").find("RTX_ASSAYRTI: Error blending assays."),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir + "/blend_summary.json"));
  // A sweep names each step's run with the run's own reason.
  const testsupport::HostRun sweep =
      testsupport::run_host({"sweep", dir, "--crude", "Maya", "--from", "0", "--to", "0.5",
                             "--steps", "2", "--jobs", "1"},
                            {fault});
  EXPECT_EQ(sweep.rc, 1);
  const std::string reason =
      "the run ended with status 6: out of memory: the host's heap could not give the module "
      "3315000 words\n";
  EXPECT_EQ(sweep.err, "assay-host: step 1 (share 0): " + reason +
                           "assay-host: step 2 (share 0.5): " + reason);
}

}  // namespace
