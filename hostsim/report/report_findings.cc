/*
 * Runs the case check on a folder and flattens its findings into page rows, errors first, then
 * warnings, then notes.
 */
#include "report_findings.h"

#include "check.h"

namespace hostsim::report {

std::vector<PageFinding> case_findings(const std::filesystem::path& case_dir, std::string& note) {
  const check::CheckResult result = check::check_case(case_dir);
  if (!result.loaded) {
    note = "The check could not read the case: " + result.error;
    return {};
  }
  std::vector<PageFinding> out;
  // One pass per severity keeps the check's own order within each group.
  for (check::Severity severity :
       {check::Severity::error, check::Severity::warning, check::Severity::note}) {
    for (const check::Finding& f : result.findings) {
      if (f.severity != severity) continue;
      out.push_back({f.file, f.line, f.column, check::severity_name(f.severity), f.code, f.message,
                     f.hint});
    }
  }
  return out;
}

}  // namespace hostsim::report
