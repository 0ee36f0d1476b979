#include "check_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "check.h"
#include "host_json.h"

namespace hostsim::check {
namespace {

struct CheckOptions {
  std::string case_dir;
  std::string format = "text";
  bool all = false;
};

// A case the check could not load: its reason on `err`, and the status.
// Memory that ran out while host.json was read is status 6, as in every
// command; otherwise `status`.
int report_not_loaded(const CheckResult& r, std::FILE* err, int status) {
  std::fprintf(err, "assay-host: %s\n", r.error.substr(0, r.error.find('\n')).c_str());
  return r.error.ends_with(kHostJsonOutOfMemory) ? kRunUnexpectedFailure : status;
}

int run_check(const CheckOptions& o, std::FILE* out, std::FILE* err) {
  const CheckResult r = check_case(o.case_dir);
  if (!r.loaded) return report_not_loaded(r, err, kCheckNotLoaded);
  const std::string text = o.format == "json" ? format_json(r) : format_text(r, o.all);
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
  check->add_flag("--all", options->all,
                  "list every finding (the text form folds a code's findings in one file past "
                  "the first three into one line)");
  check->callback([options, &exit_status] { exit_status = run_check(*options, stdout, stderr); });
}

void add_run_check(CLI::App& run, RunRequest& request) {
  auto skip = std::make_shared<bool>(false);
  // The default, kept for scripts that give it; bound to nothing, so that
  // no flag variable outlives this function.
  run.add_flag("--check")->description("check the case first (the default)");
  run.add_flag("--no-check", *skip, "call the module without checking the case first");
  const bool* quiet = &request.quiet;
  const bool* kept = &request.record_inputs;
  request.before_calls = [skip, quiet, kept](const std::string& folder, std::FILE* out,
                                             std::FILE* err,
                                             std::shared_ptr<const rtx::api::CaseData>& read) {
    if (*skip) return kRunDone;
    CheckResult r = check_case(folder, *kept ? KeepRead::yes : KeepRead::no);
    // The summary after the run takes its case from this read (when the
    // run keeps the record of what it read to prove it the same), instead
    // of reading the case again.
    if (*kept) read = r.data;
    r.data.reset();
    if (!r.loaded) return report_not_loaded(r, err, kRunNotStarted);
    const std::size_t errors = error_count(r);
    // A run shows errors and warnings; the notes (suggestions) are check's.
    CheckResult shown = r;
    std::erase_if(shown.findings, [](const Finding& f) { return f.severity == Severity::note; });
    if (errors == 0) {
      // Warnings are shown, and the run goes on.
      if (!shown.findings.empty() && !*quiet) std::fputs(format_text(shown).c_str(), out);
      return kRunDone;
    }
    std::fputs(format_text(shown).c_str(), out);
    std::fputs("run: not started, the check found errors\n", out);
    std::fprintf(err,
                 "assay-host: run: not started, nothing was called: the check found %zu %s "
                 "(listed on standard output; 'assay-host check' prints them alone, "
                 "'--no-check' runs anyway)\n",
                 errors, errors == 1 ? "error" : "errors");
    return kCheckErrors;
  };
}

}  // namespace hostsim::check
