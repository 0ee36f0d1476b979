#include "check_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "check.h"

namespace hostsim::check {
namespace {

struct CheckOptions {
  std::string case_dir;
  std::string format = "text";
};

int run_check(const CheckOptions& o, std::FILE* out, std::FILE* err) {
  const CheckResult r = check_case(o.case_dir);
  if (!r.loaded) {
    std::fprintf(err, "assay-host: %s\n", r.error.substr(0, r.error.find('\n')).c_str());
    return kCheckNotLoaded;
  }
  const std::string text = o.format == "json" ? format_json(r) : format_text(r);
  std::fputs(text.c_str(), out);
  return error_count(r) > 0 ? kCheckErrors : kCheckClean;
}

}  // namespace

void add_check_command(CLI::App& app, int& exit_status) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* check = app.add_subcommand(
      "check", "Report where a run would drop, skip or misread the case's data.");
  check->add_option("CASE", options->case_dir, "case folder holding host.json")->required();
  check->add_option("--format", options->format, "text (compiler convention) or json")
      ->check(CLI::IsMember({"text", "json"}));
  check->callback([options, &exit_status] { exit_status = run_check(*options, stdout, stderr); });
}

void add_run_check(CLI::App& run, RunRequest& request) {
  auto wanted = std::make_shared<bool>(false);
  run.add_flag("--check", *wanted,
               "check the case first; with errors, print them and call nothing (exit 1)");
  request.before_calls = [wanted](const std::string& folder, std::FILE* out, std::FILE* err) {
    if (!*wanted) return kRunDone;
    const CheckResult r = check_case(folder);
    if (!r.loaded) {
      std::fprintf(err, "assay-host: %s\n", r.error.substr(0, r.error.find('\n')).c_str());
      return kRunNotStarted;
    }
    if (error_count(r) == 0) {
      // Warnings are shown, and the run goes on.
      if (!r.findings.empty()) std::fputs(format_text(r).c_str(), out);
      return kRunDone;
    }
    std::fputs(format_text(r).c_str(), out);
    std::fputs("run: not started, the check found errors\n", out);
    return kCheckErrors;
  };
}

}  // namespace hostsim::check
