// The whole-crude summary a completed run leaves in its case folder:
// blend_summary.json (every figure, the crudes' and the blend's values per
// pseudocomponent), blend_summary.csv (one row per crude and the blend) and
// a short table for the runner's output.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "api/rtxassay.h"
#include "case_model.h"
#include "run_summary.h"
#include "runner.h"

namespace hostsim::casedata {

using rtx::api::CaseData;
using rtx::api::Summary;

// The three texts. `after` is the host as the run left it: the blend's
// values per pseudocomponent are the ones the run wrote into it.
std::string blend_summary_json(const std::string& case_name, const CaseData& data,
                               const Summary& summary, const CaseModel& after);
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
                         SummaryFiles files = SummaryFiles::both);

// The runner's step after a run (RunRequest::after_run): after a completed
// run whose host.after.json was written, writes both files (from what the
// run read; see write_blend_summary) and prints the table; after any other
// run, and when the summary cannot be written, removes the files an earlier
// run left, so that no summary stays beside outputs of another run. 0, or
// the status of a file that could not be written or removed (after one line
// on `err`).
int blend_summary_after_run(const RunRecord& run, std::FILE* out, std::FILE* err,
                            SummaryFiles files = SummaryFiles::both);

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
// run's files are removed all the same).
void add_summary_step(CLI::App& run, RunRequest& request);

}  // namespace hostsim::casedata
