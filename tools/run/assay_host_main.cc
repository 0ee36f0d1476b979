// assay-host: the command-line runner of the emulated host.
//
//   assay-host run CASE [--runs N] [--module PATH]
//   assay-host report CASE [--out FILE]
//   assay-host optimize CASE --spec SPEC [--out FILE]
//   assay-host sweep CASE --crude NAME --from A --to B --steps N [--csv FILE]
//   assay-host import RECORD|SHEET --case CASE [--name NAME] [--out FILE]
//   assay-host new-case DIR --record A --record B ... [--flows F ...]
//
// The module is the library named by --module, else by the environment
// variable RTX_MODULE, else the one this program was built with.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <new>
#include <string>

#include "blend_summary.h"
#include "check_command.h"
#include "import_command.h"
#include "optimize_command.h"
#include "report_command.h"
#include "runner.h"
#include "standard_output.h"

#ifndef RTX_MODULE_PATH
#define RTX_MODULE_PATH "librtxassay.so"
#endif

int main(int argc, char** argv) {
  hostsim::guard_standard_output();
  CLI::App app{"Runs the crude-assay blending module in an emulated host."};
  app.require_subcommand(1);
  hostsim::RunRequest request;
  request.module_path = RTX_MODULE_PATH;
  CLI::App* run = app.add_subcommand("run", "Run the module on a case folder.");
  run->add_option("CASE", request.case_dir, "case folder holding host.json")->required();
  run->add_option("--runs", request.runs, "calls of rtx_assay in one process (plex kept)")
      ->check(CLI::PositiveNumber);
  run->add_option("--module", request.module_path, "the module's shared library")
      ->envname("RTX_MODULE");
  hostsim::casedata::add_summary_step(*run, request);
  hostsim::check::add_run_check(*run, request);
  int exit_status = 0;
  hostsim::check::add_check_command(app, exit_status);
  hostsim::report::add_report_command(app, exit_status);
  hostsim::optimize::add_optimize_commands(app, exit_status, RTX_MODULE_PATH);
  hostsim::assayimport::add_import_commands(app, exit_status);
  try {
    app.parse(argc, argv);
    if (run->parsed()) exit_status = hostsim::run_case_folder(request, stdout, stderr);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : hostsim::kRunNotStarted;
  } catch (const std::bad_alloc&) {
    // Memory that runs out in any command is status 6, as in a run.
    std::fputs("assay-host: out of memory\n", stderr);
    exit_status = hostsim::kRunUnexpectedFailure;
  }
  return hostsim::finish_standard_output(exit_status, stderr);
}
