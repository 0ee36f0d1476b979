// assay-host optimize and assay-host sweep.
//
//   assay-host optimize CASE --spec SPEC [--out FILE]
//   assay-host sweep CASE --crude NAME --from A --to B --steps N [--csv FILE]
//
// Exit statuses: 0 success; 1 no feasible blend, a failed round trip or a
// failed run of a sweep; 2 bad input (SPEC, options) or a case that cannot
// be loaded. SIGINT, SIGTERM and SIGHUP end the runs and remove every
// temporary copy; the tool then ends by the same signal.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace hostsim::optimize {

constexpr int kToolDone = 0;
constexpr int kToolFailed = 1;
constexpr int kToolBadInput = 2;
constexpr int kToolStopped = 130;  // a stop signal ended the tool (stop_signal() says which)

// How a tool runs the module on a case copy: the runner executable (its
// `run` subcommand) and the module it loads.
struct ModuleRunner {
  std::string runner;  // path of assay-host
  std::string module;  // path of the module's library
};

struct OptimizeRequest {
  std::string case_dir;
  std::string spec_file;
  std::string out_file;  // empty: the blendcfg.ini goes to `out` after the report
  ModuleRunner run;
};
int optimize_case(const OptimizeRequest& request, std::FILE* out, std::FILE* err);

struct SweepRequest {
  std::string case_dir;
  std::string crude;
  double from = 0.0, to = 1.0;
  int steps = 11;
  std::string csv_file;   // empty: the CSV goes to `out`
  unsigned jobs = 0;      // runs at a time; 0 (and more than the cores): the machine's cores
  bool progress = false;  // a progress line on `err` (a terminal)
  ModuleRunner run;
};
int sweep_case(const SweepRequest& request, std::FILE* out, std::FILE* err);

// Registers both subcommands; the chosen one's exit status lands in
// `exit_status`. `module_path` is the default module (--module overrides).
void add_optimize_commands(CLI::App& app, int& exit_status, const std::string& module_path);

}  // namespace hostsim::optimize
