// Runs of the module on case copies, each in a process of its own (the
// emulated host is process-global), several at a time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "optimize_command.h"

namespace hostsim::optimize {

struct ModuleRunResult {
  int status = -1;     // the runner's exit status; -1 when it did not start or was killed
  std::string output;  // what it wrote on its standard output and error
};

// `runner run DIR --module MODULE` for each folder, at most `jobs` at once
// (0: the machine's cores). Arguments are passed as they are, never through
// a shell.
std::vector<ModuleRunResult> run_module_on(const ModuleRunner& runner,
                                           const std::vector<std::filesystem::path>& dirs,
                                           unsigned jobs);

}  // namespace hostsim::optimize
