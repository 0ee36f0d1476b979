// optimize and sweep never write into the case folder, nor through any
// link planted in it, and leave no temporary folder behind: after a whole
// run, and after a stop signal in the middle of a sweep.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "module_runs.h"
#include "optimize_fixture.h"

extern char** environ;

namespace hostsim::optimize {
namespace {

namespace fs = std::filesystem;

// Every entry under a folder: a file's bytes, a link's target, "dir" for a
// folder; and each file's inode number, so that a replaced file shows.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> state;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().string();
    if (e.is_symlink()) {
      state[name] = "link " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      state[name] = "dir";
    } else {
      struct stat st {};
      ::lstat(name.c_str(), &st);
      state[name] = std::to_string(st.st_ino) + " " + read_file(name);
    }
  }
  return state;
}

// A case with links planted where a tool might write: runner.log a link to
// a file elsewhere, the logs a run writes a hard link and a link to files
// elsewhere, and an assay file that is a hard link.
class PlantedCase {
 public:
  PlantedCase() {
    const std::string& d = two_.dir();
    const std::string& o = elsewhere_.path();
    write_file(o + "/mine.txt", "the user's own file\n");
    write_file(o + "/other.txt", "another file of the user's\n");
    fs::create_symlink(o + "/mine.txt", d + "/runner.log");
    fs::create_hard_link(o + "/other.txt", d + "/unit6.log");
    fs::create_symlink(o + "/other.txt", d + "/blend_summary.json");
    fs::create_hard_link(d + "/a.tbl", o + "/a-copy.tbl");
  }
  const std::string& dir() const { return two_.dir(); }
  const std::string& elsewhere() const { return elsewhere_.path(); }

 private:
  TwoCrudeCase two_;
  testsupport::TempDir elsewhere_{"optimize-elsewhere"};
};

// TMPDIR set to a folder of its own while it lives, for the tools and the
// runs they start.
class PrivateTemp {
 public:
  PrivateTemp() {
    if (const char* t = std::getenv("TMPDIR")) old_ = t;
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
  }
  ~PrivateTemp() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  const std::string& path() const { return tmp_.path(); }
  bool empty() const { return fs::is_empty(tmp_.path()); }

 private:
  testsupport::TempDir tmp_{"optimize-tmpdir"};
  std::optional<std::string> old_;
};

TEST(CaseFolder, OptimizeAndSweepLeaveItAndWhatItLinksToByteIdentical) {
  const PlantedCase planted;
  const std::string spec_dir = testsupport::make_temp_dir("optimize-spec");
  const std::string spec = write_spec(
      spec_dir, "CRUDE PRICE = 'Crude A' 70\nCRUDE PRICE = 'Crude B' 60\nLIMIT = SULFUR <= 1.5\n");
  const auto before = snapshot(planted.dir());
  const auto before_elsewhere = snapshot(planted.elsewhere());
  {
    const PrivateTemp tmp;
    const ToolRun r = optimize(planted.dir(), spec);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("round trip: passed"), std::string::npos) << r.out;
    EXPECT_TRUE(tmp.empty());

    SweepRequest req;
    req.case_dir = planted.dir();
    req.crude = "Crude A";
    req.steps = 3;
    req.jobs = 2;
    req.run = module_runner();
    Captured out, err;
    EXPECT_EQ(sweep_case(req, out.file(), err.file()), 0) << err.text();
    EXPECT_TRUE(tmp.empty());
  }
  EXPECT_EQ(snapshot(planted.dir()), before);
  EXPECT_EQ(snapshot(planted.elsewhere()), before_elsewhere);
  fs::remove_all(spec_dir);
}

// Starts assay-host with the arguments and TMPDIR; the child's id.
pid_t start_host(const std::vector<std::string>& args, const std::string& tmpdir) {
  std::vector<std::string> all = {RTX_ASSAY_HOST};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"TMPDIR=" + tmpdir};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

TEST(CaseFolder, AStopSignalInTheMiddleOfASweepLeavesNoTemporaries) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const PlantedCase planted;
    const auto before = snapshot(planted.dir());
    const testsupport::TempDir tmp("optimize-signal");
    const pid_t pid =
        start_host({"sweep", planted.dir(), "--crude", "Crude A", "--from", "0", "--to", "1",
                    "--steps", "100000", "--jobs", "3", "--module", RTX_MODULE_FILE},
                   tmp.path());
    ASSERT_GT(pid, 0);
    // Until the first copies are there.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::is_empty(tmp.path()) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(fs::is_empty(tmp.path())) << "no copy was made";
    ::kill(pid, signal);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal) << "signal " << signal;
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "signal " << signal;
    EXPECT_EQ(snapshot(planted.dir()), before) << "signal " << signal;
  }
}

TEST(Sweep, JobsAreCappedAtTheCores) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(job_limit(0), cores);
  EXPECT_EQ(job_limit(1), 1u);
  EXPECT_EQ(job_limit(4294967295u), cores);
}

}  // namespace
}  // namespace hostsim::optimize
