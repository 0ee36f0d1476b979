// A full disk: a case at the module's limits runs in a small tmpfs filled
// to several levels. Whatever fills up, every output is either this run's
// whole file, or the previous run's file with its name on the runner's
// error stream and exit 1; never a truncated file, never a stale one
// reported as success. Where no file system can be mounted (not root, no
// capability) the test is skipped; the planted-fault rows of
// damaged_input_test.cc cover the reporting then.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assay_host_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

const std::vector<std::string> kOutputs = {"newcrude.ebs", "update_blend.rpt", "host.after.json",
                                           "unit6.log",    "listing.log",      "history.log",
                                           "stdout.log",   "unit95.log"};
const std::string kPrevious = "the previous run's file\n";

// A small tmpfs mounted on a fresh folder; unmounted at the end.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(dir) {
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// Bytes the file system of `dir` still gives an ordinary file.
std::uintmax_t free_bytes(const std::string& dir) {
  struct statvfs st {};
  if (::statvfs(dir.c_str(), &st) != 0) return 0;
  return static_cast<std::uintmax_t>(st.f_bavail) * st.f_frsize;
}

TEST(FullDisk, EveryOutputIsWholeOrNamedAsFailed) {
  const testsupport::TempDir inputs_dir("full-disk-inputs"), io_dir("full-disk-io"),
      disk_dir("full-disk");
  const std::string& inputs = inputs_dir.path();
  const std::string& io = io_dir.path();
  const std::string& disk = disk_dir.path();
  ASSERT_FALSE(inputs.empty() || io.empty() || disk.empty());
  const std::string make_case = std::string("python3 ") + RTX_SOURCE_DIR + "/bench/make_case " +
                                inputs + " --form table --prnt FULL --seed 5 >/dev/null";
  ASSERT_EQ(std::system(make_case.c_str()), 0);
  // This run's files, written on an ordinary disk.
  ASSERT_EQ(robustness::run_assay_host(inputs, {}), 0) << read_file(inputs + "/runner.err");
  std::map<std::string, std::string> fresh;
  for (const std::string& name : kOutputs) fresh[name] = read_file(inputs + "/" + name);

  {
    SmallDisk small(disk);
    if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    // Free bytes left when the run starts: none, a few pages, part of the
    // report, all but the host, room for everything.
    int failed_levels = 0, whole_levels = 0;
    for (std::uintmax_t left :
         {0u, 4096u, 8192u, 65536u, 1048576u, 2621440u, 4194304u, 12582912u}) {
      SCOPED_TRACE("free bytes: " + std::to_string(left));
      const std::string dir = disk + "/case";
      fs::create_directory(dir);
      // The inputs stay on the ordinary disk: the case holds links to them.
      for (const auto& e : fs::directory_iterator(inputs)) {
        const std::string name = e.path().filename().string();
        if (std::find(kOutputs.begin(), kOutputs.end(), name) != kOutputs.end()) continue;
        fs::create_symlink(e.path(), dir + "/" + name);
      }
      for (const std::string& name : kOutputs) write_file(dir + "/" + name, kPrevious);
      const std::uintmax_t room = free_bytes(disk);
      if (room > left) write_file(disk + "/filler", std::string(room - left, 'f'));

      // The module's outputs alone: the runner's whole-crude summary of a
      // case at the limits (33 MB) would not fit the disk at any level.
      const int rc =
          robustness::wait_assay_host(robustness::start_assay_host(dir, {}, io, {"--no-summary"}));
      const std::string err = read_file(io + "/runner.err");
      bool any_named = false;
      for (const std::string& name : kOutputs) {
        const std::string got = read_file(dir + "/" + name);
        const bool named = err.find(dir + "/" + name + ": ") != std::string::npos;
        any_named = any_named || named;
        if (named) {
          EXPECT_EQ(got, kPrevious) << name << " named as failed, yet changed";
        } else {
          EXPECT_TRUE(got == fresh[name]) << name << " neither whole nor named as failed:\n" << err;
        }
      }
      EXPECT_EQ(rc, any_named ? 1 : 0) << err;
      (any_named ? failed_levels : whole_levels) += 1;
      // One line per failed output, nothing else.
      for (std::size_t at = 0; at < err.size(); at = err.find('\n', at) + 1)
        EXPECT_EQ(err.compare(at, 12, "assay-host: "), 0) << err;
      fs::remove_all(dir);
      fs::remove(disk + "/filler");
    }
    EXPECT_GT(failed_levels, 0);
    EXPECT_GT(whole_levels, 0);
  }
}

}  // namespace
