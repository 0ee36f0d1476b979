// The whole-crude summary a completed run leaves in its case folder:
// blend_summary.json (every whole-crude figure, the blend's values per
// pseudocomponent, the record of the files the run read and, on request,
// each crude's own values per pseudocomponent), blend_summary.csv (one row
// per crude and the blend) and a short table for the runner's output.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "api/rtxassay.h"
#include "case_model.h"
#include "hostsim.h"
#include "run_summary.h"
#include "runner.h"

namespace hostsim::casedata {

using rtx::api::CaseData;
using rtx::api::Summary;

// Whether blend_summary.json holds each crude's own values per
// pseudocomponent (crudes[].per_component: its assay's values as the run
// read them, some 32 MB at the module's limits). Without them a reader
// takes them from the case itself, checked against the summary's record
// of the files the run read (summary_inputs).
enum class CrudeColumns { left_out, written };

// The three texts. `after` is the host as the run left it: the blend's
// values per pseudocomponent are the ones the run wrote into it.
std::string blend_summary_json(const std::string& case_name, const CaseData& data,
                               const Summary& summary, const CaseModel& after,
                               CrudeColumns columns = CrudeColumns::left_out);
std::string blend_summary_csv(const CaseData& data, const Summary& summary);
std::string blend_summary_table(const CaseData& data, const Summary& summary);

// The case's crudes as the run read them (from the record of the files it
// read, when the runner kept one; else read from the folder), written as
// blend_summary.json and blend_summary.csv into the run's folder, and the
// table. False with a one-line `error` when the record does not hold one
// state of the case (a file changed while the run read it), the case
// cannot be read, or a file cannot be written.
// The files a summary writes: both, or the whole-crude rows alone
// (blend_summary.csv; for a tool that needs no per-component values, such
// as a sweep's runs: any blend_summary.json an earlier run left goes).
enum class SummaryFiles { both, rows };

bool write_blend_summary(const RunRecord& run, std::string& table, std::string& error,
                         SummaryFiles files = SummaryFiles::both,
                         CrudeColumns columns = CrudeColumns::left_out);

// The runner's step after a run (RunRequest::after_run): after a completed
// run whose host.after.json was written, writes both files (from what the
// run read; see write_blend_summary) and prints the table; after any other
// run, and when the summary cannot be written, removes the files an earlier
// run left, so that no summary stays beside outputs of another run. 0, or
// the status of a file that could not be written or removed (after one line
// on `err`).
int blend_summary_after_run(const RunRecord& run, std::FILE* out, std::FILE* err,
                            SummaryFiles files = SummaryFiles::both,
                            CrudeColumns columns = CrudeColumns::left_out);

// The summary step made beside the module's calls (RunRequest::beside_calls):
// what needs nothing the run makes (the read of the case, from the check
// that kept it, else of the folder now; the whole-crude figures and the
// texts) is made now; the step it gives finishes it as
// blend_summary_after_run would after the run, with the same files,
// messages and statuses: the read proved the run's (`recorded`: against
// the run's record of what it read), the blend's values per component and
// the units taken from what the run wrote.
AfterRun summary_beside_calls(const std::string& folder, const CaseModel& before,
                              std::shared_ptr<const CaseData> checked, bool recorded,
                              SummaryFiles files = SummaryFiles::both,
                              CrudeColumns columns = CrudeColumns::left_out);

// The record of the files the summary's case was read from, as
// blend_summary.json holds it ("inputs": each read's name, error, bytes
// and digest, each existence inquiry's answer); names as JSON carries them
// (valid_utf8). Nothing, with `error` naming the key, when the summary
// holds none or not of that form.
std::optional<InputRecord> summary_inputs(const nlohmann::json& summary, std::string& error);

// The first file whose read differs between the summary's record and a
// read of the case now (`now`, its names made valid as the summary's
// are); empty when the read now took what the run read.
std::string changed_since_summary(const InputRecord& summary, const rtx::api::CaseInputs& now);

// The blend's whole-crude row of a run's blend_summary.csv: the numbers
// exactly as the summary had them (NaN where it had none). Nothing, with
// `error` naming the file, when it is missing or not a summary's rows.
struct WholeCrudeRow {
  std::string name;
  double sg = 0.0, api = 0.0, mw = 0.0;
  std::map<std::string, double> properties;  // by name
};
std::optional<WholeCrudeRow> read_blend_row(const std::string& folder, std::string& error);

// Removes blend_summary.json and blend_summary.csv from `folder`; 0, or the
// status of one that is there and cannot be removed (named on `err`).
int remove_blend_summary(const std::string& folder, std::FILE* err);

// Adds the summary to `assay-host run`, with the option --no-summary that
// leaves it out (the benchmarks time the module's run alone; an earlier
// run's files are removed all the same), --summary-rows (the CSV rows
// alone) and --crude-columns (each crude's per-component values too).
void add_summary_step(CLI::App& run, RunRequest& request);

}  // namespace hostsim::casedata
