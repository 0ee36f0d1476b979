#include "optimize_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <climits>
#include <csignal>
#include <filesystem>
#include <memory>
#include <new>

#include "module_runs.h"
#include "runner.h"

namespace hostsim::optimize {
namespace {

// This program's own executable: the runs of a tool are `assay-host run`
// in processes of their own.
std::string self_executable() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string("assay-host");
}

// Runs a tool; anything thrown is reported as an unexpected failure.
template <typename Tool>
int guarded(Tool tool) {
  try {
    return tool();
  } catch (const std::bad_alloc&) {
    std::fputs("assay-host: out of memory\n", stderr);
    return hostsim::kRunUnexpectedFailure;  // memory that runs out is status 6 in every command
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assay-host: unexpected failure: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "assay-host: unexpected failure\n");
  }
  return kToolFailed;
}

// Once the tool has removed its temporaries, a stop signal it caught ends
// the process as the signal would have.
void raise_stop_signal() {
  if (const int signal = stop_signal()) {
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.string();
}

}  // namespace

void add_optimize_commands(CLI::App& app, int& exit_status, const std::string& module_path) {
  auto opt = std::make_shared<OptimizeRequest>();
  opt->run.module = module_path;
  CLI::App* o = app.add_subcommand(
      "optimize", "Find the flows that meet a blend specification at the lowest cost.");
  o->add_option("CASE", opt->case_dir, "case folder holding host.json")->required();
  o->add_option("--spec", opt->spec_file, "the blend specification")->required();
  o->add_option("--out", opt->out_file, "write the blendcfg.ini here (default: standard output)");
  o->add_option("--module", opt->run.module, "the module's shared library")->envname("RTX_MODULE");
  o->callback([opt, &exit_status] {
    opt->run.runner = self_executable();
    opt->run.module = absolute(opt->run.module);
    exit_status = guarded([&] { return optimize_case(*opt, stdout, stderr); });
    raise_stop_signal();
  });

  auto sw = std::make_shared<SweepRequest>();
  sw->run.module = module_path;
  CLI::App* s = app.add_subcommand(
      "sweep", "Blend at N shares of one crude, the others in their configured ratio.");
  s->add_option("CASE", sw->case_dir, "case folder holding host.json")->required();
  s->add_option("--crude", sw->crude, "the crude whose share is swept")->required();
  s->add_option("--from", sw->from, "first share (0 to 1)")->required();
  s->add_option("--to", sw->to, "last share (0 to 1)")->required();
  s->add_option("--steps", sw->steps, "number of shares, end points included")->required();
  s->add_option("--csv", sw->csv_file, "write the CSV here (default: standard output)");
  s->add_option("--jobs", sw->jobs, "runs at a time (default and most: the machine's cores)");
  s->add_option("--module", sw->run.module, "the module's shared library")->envname("RTX_MODULE");
  s->callback([sw, &exit_status] {
    sw->run.runner = self_executable();
    sw->run.module = absolute(sw->run.module);
    sw->progress = ::isatty(STDERR_FILENO) == 1;
    exit_status = guarded([&] { return sweep_case(*sw, stdout, stderr); });
    raise_stop_signal();
  });
}

}  // namespace hostsim::optimize
