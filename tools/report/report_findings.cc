#include "report_findings.h"

#include "check.h"

namespace hostsim::report {
namespace {

// A file of the case by its name within the case folder, so that the page
// reads the same wherever the folder lies; other files as the check names
// them.
std::string file_in_case(const std::string& file, const std::filesystem::path& case_dir) {
  if (file.empty()) return file;
  const std::filesystem::path rel = std::filesystem::path(file).lexically_relative(case_dir);
  if (rel.empty() || *rel.begin() == "..") return file;
  return rel.string();
}

}  // namespace

std::vector<PageFinding> case_findings(const std::filesystem::path& case_dir, std::string& note,
                                       std::shared_ptr<const rtx::api::CaseData>* read) {
  const check::CheckResult result =
      check::check_case(case_dir, read != nullptr ? check::KeepRead::yes : check::KeepRead::no);
  if (read != nullptr) *read = result.data;
  if (!result.loaded) {
    note = "The check could not read the case: " + result.error;
    return {};
  }
  std::vector<PageFinding> out;
  for (check::Severity severity :
       {check::Severity::error, check::Severity::warning, check::Severity::note}) {
    for (const check::Finding& f : result.findings) {
      if (f.severity != severity) continue;
      out.push_back({file_in_case(f.file, case_dir), f.line, f.column,
                     check::severity_name(f.severity), f.code, f.message, f.hint});
    }
  }
  return out;
}

}  // namespace hostsim::report
