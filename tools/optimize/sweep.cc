// assay-host sweep: the blend at N shares of one crude, the others in
// their configured ratio, each run by the module on a case copy of its own,
// several at a time; one CSV row of the run's whole-crude summary each.
#include <cmath>
#include <cstdarg>
#include <fstream>
#include <memory>
#include <sstream>

#include "api/rtxassay.h"
#include "case_copy.h"
#include "module_runs.h"
#include "nearest.h"
#include "optimize_command.h"
#include "text_util.h"
#include "tool_support.h"

namespace hostsim::optimize {
namespace {

namespace fs = std::filesystem;

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// A number as the shortest text that reads back to it; empty for NaN.
std::string csv_number(double v) {
  return std::isnan(v) ? std::string() : shortest_number(v);
}

}  // namespace

int sweep_case(const SweepRequest& request, std::FILE* out, std::FILE* err) {
  std::error_code ec;
  const fs::path csv_file =
      request.csv_file.empty() ? fs::path() : fs::absolute(request.csv_file, ec);
  if (request.steps < 1) {
    report_failure(err, "--steps: must be at least 1");
    return kToolBadInput;
  }
  for (double share : {request.from, request.to}) {
    if (!(share >= 0.0 && share <= 1.0)) {
      report_failure(err, "--from, --to: a share is a fraction from 0 to 1");
      return kToolBadInput;
    }
  }
  const std::optional<rtx::api::CaseData> loaded = load_blendable_case(request.case_dir, err);
  if (!loaded) return kToolBadInput;
  const rtx::api::CaseData& data = *loaded;
  // The crude, by the configuration's comparison of names.
  std::size_t chosen = data.crudes.size();
  double others = 0.0, total = 0.0;
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    total += data.crudes[k].flow;
    if (normal_crude_name(data.crudes[k].name) == normal_crude_name(request.crude)) {
      chosen = k;
    } else {
      others += data.crudes[k].flow;
    }
  }
  if (chosen == data.crudes.size()) {
    std::vector<std::string> names;
    std::string listed;
    for (const auto& c : data.crudes) {
      names.push_back(c.name);
      listed += (listed.empty() ? "" : ", ") + c.name;
    }
    const auto near = check::nearest_name(request.crude, names);
    report_failure(
        err, "--crude: '" + request.crude + "' is not a crude of the blend" +
                 (near ? "; did you mean '" + *near + "'?" : " (its crudes: " + listed + ")"));
    return kToolBadInput;
  }
  if (others <= 0.0 && std::min(request.from, request.to) < 1.0) {
    report_failure(err, "--crude: the blend holds no other crude to make up the rest");
    return kToolBadInput;
  }

  std::vector<int> entries;
  for (const auto& c : data.crudes) entries.push_back(c.entry);
  const std::string original = read_case_blendcfg(request.case_dir);
  std::vector<double> shares;
  std::vector<std::vector<double>> step_flows;
  std::vector<std::unique_ptr<CaseCopy>> copies;
  std::vector<fs::path> dirs;
  for (int i = 0; i < request.steps; ++i) {
    const double share = request.steps == 1
                             ? request.from
                             : request.from + (request.to - request.from) * i / (request.steps - 1);
    std::vector<double> flows(data.crudes.size());
    for (std::size_t k = 0; k < flows.size(); ++k) {
      flows[k] = k == chosen ? share * total : (1.0 - share) * total * data.crudes[k].flow / others;
    }
    auto copy = std::make_unique<CaseCopy>();
    std::string error;
    if (!copy->make(request.case_dir, blendcfg_with_flows(original, entries, flows), error)) {
      report_failure(err, error);
      return kToolFailed;
    }
    dirs.push_back(copy->dir());
    copies.push_back(std::move(copy));
    shares.push_back(share);
    step_flows.push_back(flows);
  }
  const std::vector<ModuleRunResult> runs = run_module_on(request.run, dirs, request.jobs);

  std::ostringstream csv;
  csv << "step,share";
  for (const auto& c : data.crudes) csv << "," << csv_field("flow " + c.name);
  csv << ",sg,api,mw";
  for (const auto& prop : data.props) csv << "," << csv_field(prop.name);
  csv << "\n";
  int status = kToolDone;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    std::string error;
    std::optional<RunSummary> run;
    if (runs[i].status == 0) run = read_run_summary(dirs[i], error);
    if (!run) {
      report_failure(
          err,
          "step " + std::to_string(i + 1) + " (share " + csv_number(shares[i]) + "): " +
              (runs[i].status != 0 ? "the run ended with status " + std::to_string(runs[i].status)
                                   : error));
      status = kToolFailed;
      continue;
    }
    csv << i + 1 << "," << csv_number(shares[i]);
    for (double f : step_flows[i]) csv << "," << csv_number(f);
    csv << "," << csv_number(run->sg) << "," << csv_number(run->api) << "," << csv_number(run->mw);
    for (const auto& prop : data.props) {
      const auto it = run->properties.find(prop.name);
      csv << "," << csv_number(it == run->properties.end() ? NAN : it->second);
    }
    csv << "\n";
  }
  if (status != kToolDone) return status;
  if (csv_file.empty()) {
    std::fputs(csv.str().c_str(), out);
    return kToolDone;
  }
  if (!write_whole_file(csv_file, csv.str())) {
    report_failure(err, csv_file.string() + ": cannot be written");
    return kToolFailed;
  }
  std::fprintf(out, "written: %s (%zu rows)\n", csv_file.string().c_str(), dirs.size());
  return kToolDone;
}

}  // namespace hostsim::optimize
