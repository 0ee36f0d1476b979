// Standard output that cannot be written: every command of assay-host
// exits non-zero and names standard output with the system's reason, for
// /dev/full and for a file on a full disk (a tmpfs mounted where the test
// may mount one, else that half is skipped). The same commands with a
// writable standard output pass, so each row proves its command prints.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;

struct Command {
  const char* name;
  std::vector<std::string> args;  // "CASE" and "SPEC" stand for the fixture's
};

const std::vector<Command> kCommands = {
    {"run", {"run", "CASE"}},
    {"check", {"check", "CASE"}},
    {"check --format json", {"check", "CASE", "--format", "json"}},
    {"report", {"report", "CASE"}},
    {"optimize", {"optimize", "CASE", "--spec", "SPEC"}},
    {"sweep", {"sweep", "CASE", "--crude", "Maya", "--from", "0", "--to", "0.5", "--steps", "3"}},
};

const char* const kNoSpace = "assay-host: standard output: No space left on device\n";

class StandardOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    case_ = dir_.path() + "/case";
    spec_ = dir_.path() + "/blend.spec";
    fs::copy(std::string(RTX_SOURCE_DIR) + "/examples/three-crudes", case_);
    fs::copy_file(std::string(RTX_SOURCE_DIR) + "/examples/three-crudes.spec", spec_);
    // The report needs a run to report on.
    ASSERT_EQ(testsupport::run_host({"run", case_}).rc, 0);
  }

  std::vector<std::string> args_of(const Command& c) const {
    std::vector<std::string> args = c.args;
    for (std::string& a : args) a = a == "CASE" ? case_ : a == "SPEC" ? spec_ : a;
    return args;
  }

  testsupport::TempDir dir_{"standard-output"};
  std::string case_, spec_;
};

TEST_F(StandardOutput, WritableOutputTakesEachCommandsText) {
  for (const Command& c : kCommands) {
    const std::string out = dir_.path() + "/out";
    fs::remove(out);
    const testsupport::HostRun r = testsupport::run_host(args_of(c), {}, out);
    EXPECT_EQ(r.rc, 0) << c.name << ": " << r.err;
    EXPECT_NE(read_file(out), "") << c.name;
  }
}

TEST_F(StandardOutput, DevFullFailsEveryCommandWithTheReason) {
  for (const Command& c : kCommands) {
    const testsupport::HostRun r = testsupport::run_host(args_of(c), {}, "/dev/full");
    EXPECT_EQ(r.rc, 1) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, kNoSpace) << c.name;
  }
}

TEST_F(StandardOutput, FullDiskFailsEveryCommandWithTheReason) {
  const testsupport::TempDir mount_dir("standard-output-disk");
  const std::string& disk = mount_dir.path();
  ASSERT_FALSE(disk.empty());
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  // Unmounted however the test ends, before its folder is removed.
  const std::unique_ptr<const std::string, void (*)(const std::string*)> unmount(
      &disk, [](const std::string* d) { ::umount2(d->c_str(), MNT_DETACH); });
  // Filled to the last block: the first write of standard output fails.
  {
    std::FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
  }
  for (const Command& c : kCommands) {
    const std::string out = disk + "/out";
    fs::remove(out);
    const testsupport::HostRun r = testsupport::run_host(args_of(c), {}, out);
    EXPECT_EQ(r.rc, 1) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, kNoSpace) << c.name;
    EXPECT_EQ(read_file(out), "") << c.name;
  }
}

}  // namespace
