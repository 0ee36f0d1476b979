#include "module_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <thread>

extern char** environ;

namespace hostsim::optimize {
namespace {

namespace fs = std::filesystem;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The one piece of process state a signal handler may touch.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_stop_signal(int signal) {
  caught_signal = signal;
}

struct sigaction previous_actions[3];

pid_t start_run(const ModuleRunner& r, const CaseCopy& copy,
                const std::vector<std::string>& options) {
  const std::string log = copy.log().string();
  const std::string folder = copy.dir().string();
  // The case was checked before the runs; each run calls the module only.
  // The tool has checked the case already; a run's table is not wanted.
  std::vector<std::string> args = {r.runner,  "run",      folder,  "--no-check",
                                   "--quiet", "--module", r.module};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A fresh file of our own: never one that is there already.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The child ends on the signals as a run does, whatever this process does with them.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : kStopSignals) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, r.runner.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -rc;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Running {
  std::size_t step = 0;
  std::unique_ptr<CaseCopy> copy;
};

}  // namespace

StopSignals::StopSignals() {
  caught_signal = 0;
  struct sigaction action {};
  action.sa_handler = note_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &action, &previous_actions[i]);
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &previous_actions[i], nullptr);
  }
}

int stop_signal() {
  return caught_signal;
}

unsigned job_limit(unsigned jobs) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return jobs == 0 ? cores : std::min(jobs, cores);
}

bool run_steps(const ModuleRunner& runner, std::size_t count, unsigned jobs,
               const PrepareStep& prepare, const FinishStep& finish,
               const std::vector<std::string>& run_options) {
  jobs = job_limit(jobs);
  std::map<pid_t, Running> running;
  std::size_t next = 0;
  // Ends our own children, each by its id, and waits for them, so that no
  // run writes into a copy being removed; then removes the copies.
  const auto end_running = [&running] {
    for (auto& [pid, r] : running) ::kill(pid, SIGTERM);
    for (auto& [pid, r] : running) {
      int wstatus = 0;
      while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
      }
    }
    running.clear();
  };
  while ((next < count && stop_signal() == 0) || !running.empty()) {
    if (stop_signal() != 0) {
      end_running();
      break;
    }
    while (next < count && running.size() < jobs && stop_signal() == 0) {
      const std::size_t step = next++;
      std::string error;
      std::unique_ptr<CaseCopy> copy = prepare(step, error);
      if (!copy) {
        finish(step, {-1, error}, nullptr);
        continue;
      }
      const pid_t pid = start_run(runner, *copy, run_options);
      if (pid > 0) {
        running[pid] = {step, std::move(copy)};
      } else if (pid == -ENOMEM) {
        // No memory to start a process is memory that ran out: status 6,
        // as in every command, once the runs and the copies are gone.
        end_running();
        throw std::bad_alloc();
      } else {
        finish(step, {-1, "cannot start " + runner.runner}, copy.get());
      }
    }
    bool any = false;
    for (auto it = running.begin(); it != running.end();) {
      int wstatus = 0;
      const pid_t done = ::waitpid(it->first, &wstatus, WNOHANG);
      if (done == 0 || (done < 0 && errno == EINTR)) {
        ++it;
        continue;
      }
      ModuleRunResult result;
      result.status = done > 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
      result.output = read_all(it->second.copy->log());
      finish(it->second.step, result, it->second.copy.get());
      it = running.erase(it);  // the copy goes with it
      any = true;
    }
    if (!any && !running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return stop_signal() == 0;
}

}  // namespace hostsim::optimize
