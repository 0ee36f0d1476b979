#include "module_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace hostsim::optimize {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRunnerLog = "runner.log";

pid_t start_run(const ModuleRunner& r, const fs::path& dir) {
  const std::string log = (dir / kRunnerLog).string();
  const std::string folder = dir.string();
  // The case was checked before the runs; each run calls the module only.
  std::vector<std::string> args = {r.runner, "run", folder, "--module", r.module, "--no-check"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, r.runner.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::vector<ModuleRunResult> run_module_on(const ModuleRunner& runner,
                                           const std::vector<fs::path>& dirs, unsigned jobs) {
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  std::vector<ModuleRunResult> results(dirs.size());
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0;
  while (next < dirs.size() || !running.empty()) {
    while (next < dirs.size() && running.size() < jobs) {
      const pid_t pid = start_run(runner, dirs[next]);
      if (pid > 0) {
        running[pid] = next;
      } else {
        results[next].output = "cannot start " + runner.runner;
      }
      ++next;
    }
    if (running.empty()) continue;
    // Only our own children are waited for, each by its id.
    bool any = false;
    for (auto it = running.begin(); it != running.end();) {
      int wstatus = 0;
      const pid_t done = ::waitpid(it->first, &wstatus, WNOHANG);
      if (done == 0) {
        ++it;
        continue;
      }
      ModuleRunResult& r = results[it->second];
      r.status = done > 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
      r.output = read_all(dirs[it->second] / kRunnerLog);
      it = running.erase(it);
      any = true;
    }
    if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return results;
}

}  // namespace hostsim::optimize
