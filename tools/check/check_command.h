// `assay-host check CASE [--format text|json]` and `assay-host run --check`.
#pragma once

#include <CLI/CLI.hpp>

#include "runner.h"

namespace hostsim::check {

// Exit statuses of `assay-host check`.
constexpr int kCheckClean = 0;      // no errors (warnings allowed)
constexpr int kCheckErrors = 1;     // errors found
constexpr int kCheckNotLoaded = 2;  // the case cannot be loaded

// Adds the subcommand; when it runs, exit_status is set to its status.
void add_check_command(CLI::App& app, int& exit_status);

// Adds the check to `assay-host run`: unless --no-check, the check runs
// before the module is called, and with errors it prints them and the run
// stops (exit status 1, nothing called, the folder untouched); warnings are
// printed (not with --quiet) and the run goes on.
void add_run_check(CLI::App& run, RunRequest& request);

}  // namespace hostsim::check
