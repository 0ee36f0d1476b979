// assay-host check: the case read by the case-data library, which runs the
// module's own readers with a listener (check_listener.h) that turns what
// the readers report into findings with their places; then the rules
// (check_rules.h) over what the readers stored; then the findings in the
// order a run reads the files.
#include "check.h"

#include <algorithm>
#include <map>
#include <new>
#include <tuple>

#include "check_listener.h"
#include "check_rules.h"

namespace hostsim::check {
namespace {

using namespace detail;

// Files in the order a run reads them (configuration, assays, host), then
// by line and column.
void sort_findings(std::vector<Finding>& findings) {
  std::map<std::string, std::size_t> order;
  for (const Finding& f : findings) order.emplace(f.file, order.size());
  auto rank = [&](const Finding& f) {
    const std::string name = fs::path(f.file).filename().string();
    const int group = upper(name) == "HOST.JSON" ? 2 : (upper(name).ends_with(".INI") ? 0 : 1);
    return std::make_tuple(group, order[f.file], f.line, f.column);
  };
  std::stable_sort(findings.begin(), findings.end(),
                   [&](const Finding& a, const Finding& b) { return rank(a) < rank(b); });
}

}  // namespace

CheckResult check_case(const fs::path& case_dir) {
  return check_case(case_dir, KeepRead::no);
}

CheckResult check_case(const fs::path& case_dir, KeepRead keep) {
  CheckResult result;
  const rtx::api::Result<rtx::api::HostData> host = rtx::api::read_host(case_dir / "host.json");
  if (!host) {
    result.loaded = false;
    result.error = host.message();
    return result;
  }
  const CaseFiles files(case_dir);
  Listener heard(files, *host, result.findings);
  rtx::api::EntryChoice choice;
  // Kept for a caller, the read is whole; for the findings alone, it takes
  // no record of the files and no copy of the property values (the rules
  // ask only which properties each assay gives).
  choice.record_inputs = keep == KeepRead::yes;
  choice.property_values = keep == KeepRead::yes;
  rtx::api::Result<rtx::api::CaseData> read = rtx::api::read_case(case_dir, *host, choice, &heard);
  heard.finish();
  // Findings of a case read without memory would be false: the command
  // ends as out of memory.
  if (read.status() == rtx::api::Status::out_of_memory) throw std::bad_alloc();
  if (!read) {
    result.loaded = false;
    result.error = read.message();
    return result;
  }
  Rules(case_dir, files, *host, *read, heard, result.findings).run();
  sort_findings(result.findings);
  if (keep == KeepRead::yes)
    result.data = std::make_shared<const rtx::api::CaseData>(std::move(read).value());
  return result;
}

const char* severity_name(Severity s) {
  switch (s) {
    case Severity::error:
      return "error";
    case Severity::warning:
      return "warning";
    case Severity::note:
      break;
  }
  return "note";
}

std::size_t error_count(const CheckResult& result) {
  return static_cast<std::size_t>(
      std::count_if(result.findings.begin(), result.findings.end(),
                    [](const Finding& f) { return f.severity == Severity::error; }));
}

}  // namespace hostsim::check