// Running the built assay-host on a case folder as a child process, and
// checking that the host state it left behind loads again.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_json.h"

extern char** environ;

namespace robustness {

// Starts `assay-host run CASE` with its standard output and error going to
// runner.out and runner.err in the case folder. Returns the child's id, or
// -1 when it could not be started.
// `env` entries ("NAME=value") are added to the child's environment;
// `io_dir`, when given, receives runner.out and runner.err instead;
// `options` go after `run` (e.g. --no-summary).
inline pid_t start_assay_host(const std::string& case_dir, const std::vector<std::string>& env = {},
                              const std::string& io_dir = "",
                              std::vector<std::string> options = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string io = io_dir.empty() ? case_dir : io_dir;
  const std::string out = io + "/runner.out";
  const std::string err = io + "/runner.err";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string exe = RTX_ASSAY_HOST;
  std::string run = "run";
  std::string dir = case_dir;
  std::vector<char*> argv = {exe.data(), run.data()};
  for (std::string& o : options) argv.push_back(o.data());
  argv.push_back(dir.data());
  argv.push_back(nullptr);
  std::vector<std::string> extra = env;
  std::vector<char*> envp;
  for (std::string& e : extra) envp.push_back(e.data());
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The child's exit code, or 128 + the signal that ended it, or -1;
// `peak_kb`, when given, receives the child's peak resident memory in kB.
inline int wait_assay_host(pid_t pid, long* peak_kb = nullptr) {
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
  if (peak_kb != nullptr) *peak_kb = usage.ru_maxrss;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The module's own handling of what the case holds, so the check that
// `run` makes first is left out.
inline int run_assay_host(const std::string& case_dir, const std::vector<std::string>& env = {}) {
  return wait_assay_host(start_assay_host(case_dir, env, "", {"--no-check"}));
}

// Empty when host.after.json of the case loads as a host.json would,
// otherwise the loader's one-line refusal.
inline std::string after_json_refusal(const std::string& case_dir) {
  hostsim::CaseModel model;
  std::string error;
  if (hostsim::load_host_json(case_dir + "/host.after.json", model, error)) return "";
  return error.empty() ? "refused without a message" : error;
}

}  // namespace robustness
