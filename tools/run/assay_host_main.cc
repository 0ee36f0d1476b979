// assay-host: the command-line runner of the emulated host.
//
//   assay-host run CASE [--runs N] [--module PATH] [--no-check] [--quiet|--verbose]
//   assay-host check CASE [--format text|json] [--all]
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
#ifndef RTX_VERSION
#define RTX_VERSION "unknown"
#endif

namespace {

// A count of at least 1, with a message that says so (CLI11's own range
// check prints the range up to the largest double).
CLI::Validator at_least_one() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::size_t used = 0;
        long long n = 0;
        try {
          n = std::stoll(text, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used == 0 || used != text.size() || n < 1)
          return "must be a whole number of at least 1, not '" + text + "'";
        return {};
      },
      "N >= 1");
}

// The usage line and the list of commands, for a call that names none or
// one that does not exist.
std::string commands_text(const CLI::App& app) {
  std::string text = "commands:";
  for (const CLI::App* sub : app.get_subcommands({})) text += " " + sub->get_name();
  return text + " ('assay-host COMMAND --help' tells one)";
}

}  // namespace

int main(int argc, char** argv) {
  hostsim::guard_standard_output();
  CLI::App app{"Runs the crude-assay blending module in an emulated host."};
  app.name("assay-host");
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", std::string("assay-host ") + RTX_VERSION);
  hostsim::RunRequest request;
  request.module_path = RTX_MODULE_PATH;
  CLI::App* run = app.add_subcommand("run", "Run the module on a case folder.");
  run->add_option("CASE", request.case_dir, "case folder holding host.json")->required();
  run->add_option("--runs", request.runs, "calls of rtx_assay in one process (plex kept)")
      ->check(at_least_one());
  CLI::Option* quiet =
      run->add_flag("--quiet,-q", request.quiet, "print nothing unless the run fails");
  run->add_flag("--verbose,-v", request.verbose,
                "also print each pseudocomponent's SG and MW before and after")
      ->excludes(quiet);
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
    if (e.get_exit_code() == 0) return app.exit(e);
    const CLI::App* failed = nullptr;
    for (const CLI::App* sub : app.get_subcommands({}))
      if (sub->parsed()) failed = sub;
    const std::string where = failed ? failed->get_name() + ": " : "";
    std::string what = e.what();
    if (failed == nullptr && !app.remaining().empty())
      what = "'" + app.remaining().front() + "' is not a command";
    std::fprintf(stderr, "assay-host: %s%s\n", where.c_str(), what.c_str());
    std::fprintf(stderr, "assay-host: %s\n",
                 failed
                     ? ("'assay-host " + failed->get_name() + " --help' tells its options").c_str()
                     : commands_text(app).c_str());
    return hostsim::kRunNotStarted;
  } catch (const std::bad_alloc&) {
    // Memory that runs out in any command is status 6, as in a run.
    std::fputs("assay-host: out of memory\n", stderr);
    exit_status = hostsim::kRunUnexpectedFailure;
  }
  if (app.get_subcommands().empty()) {
    std::fprintf(stderr, "assay-host: no command given\nassay-host: %s\n",
                 commands_text(app).c_str());
    return hostsim::kRunNotStarted;
  }
  return hostsim::finish_standard_output(exit_status, stderr);
}
