// Runs of the module on case copies, each in a process of its own (the
// emulated host is process-global), several at a time, and the signals
// that stop a tool with its temporaries removed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "case_copy.h"
#include "optimize_command.h"

namespace hostsim::optimize {

struct ModuleRunResult {
  int status = -1;     // the runner's exit status; -1 when it did not start or was killed
  std::string output;  // what it wrote on its standard output and error
};

// While one lives, SIGINT, SIGTERM and SIGHUP do not end the process: they
// are noted, and the tool's loops stop at the next step, end their runs and
// remove their temporaries. The previous handlers come back when it goes;
// stop_signal() then still tells what was caught, for the caller to raise
// it again once everything is cleaned up.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};
// The signal caught since the last StopSignals was made; 0 for none.
int stop_signal();

// The runs at a time for a request of `jobs`: the machine's cores for 0,
// and never more than them.
unsigned job_limit(unsigned jobs);

// Runs steps 0..count-1, at most `jobs` at once (see job_limit). Each step's
// case copy is made by `prepare` just before its run starts (nullptr with
// the reason in `error`: the step fails without a run) and removed as soon
// as `finish` has seen the step's result, so no more than `jobs` copies
// exist at a time. `runner run COPY --no-check --quiet --module MODULE` is
// started (the tool checks the case once, before any step) with its
// arguments as they are, never through a shell. Steps finish in any order.
// False when a stop signal ended the runs (every child ended, every copy
// removed, later steps not started). A run that cannot be started for
// want of memory ends the others likewise and throws std::bad_alloc.
using PrepareStep = std::function<std::unique_ptr<CaseCopy>(std::size_t step, std::string& error)>;
using FinishStep =
    std::function<void(std::size_t step, const ModuleRunResult& result, const CaseCopy* copy)>;
// `run_options` are added to each run's arguments (a sweep's
// --summary-rows: its steps need the blend's whole-crude row only).
bool run_steps(const ModuleRunner& runner, std::size_t count, unsigned jobs,
               const PrepareStep& prepare, const FinishStep& finish,
               const std::vector<std::string>& run_options = {});

}  // namespace hostsim::optimize
