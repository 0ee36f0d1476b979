// Running the module on a case with other flows without touching the
// user's folder: a temporary copy of the case with its blendcfg.ini
// rewritten, and the run's whole-crude summary read back.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hostsim::optimize {

// The case's blendcfg.ini (empty when it has none) with the flow line of
// each of `entries` set to the matching flow: every `CRUDE n FLOW RATE`
// line of such an entry is rewritten in place, and an entry without one
// gets a line at the end. Every other line is kept byte for byte. A flow is
// written so that it reads back to the same double.
std::string blendcfg_with_flows(const std::string& original, const std::vector<int>& entries,
                                const std::vector<double>& flows);

// The entry numbers of a blendcfg.ini's `CRUDE n FLOW RATE` lines, in file
// order.
std::vector<int> flow_line_entries(const std::string& blendcfg);

// The comment line the optimiser writes above the blendcfg.ini it gives,
// followed by the SPEC's name.
inline constexpr const char* kFlowsFoundComment = "! Flows found by assay-host optimize for ";

// A blendcfg.ini without the comments an earlier optimisation put above it
// (its report and its kFlowsFoundComment line), so that a file optimised
// again carries them once.
std::string without_optimiser_comments(const std::string& blendcfg);

// A temporary folder that holds a working copy of a case: host.json and the
// configuration files copied, every other input (assay files, folders)
// linked, the run's outputs left out. The run writes each of its outputs
// through a fresh temporary name renamed into place, so a link is replaced,
// never written through; the runner's own log goes beside the copy, not
// into it. Nothing the run writes reaches the user's folder. Removed with
// everything in it when this goes.
//
//   TMPDIR/assay-host-case-XXXXXX/case/        the case copy (dir())
//   TMPDIR/assay-host-case-XXXXXX/runner.log   the run's standard output (log())
class CaseCopy {
 public:
  CaseCopy() = default;
  CaseCopy(const CaseCopy&) = delete;
  CaseCopy& operator=(const CaseCopy&) = delete;
  ~CaseCopy();

  // Makes the copy with blendcfg.ini replaced by `blendcfg`; false with
  // `error` set (the system's reason included) when it cannot be made.
  bool make(const std::filesystem::path& case_dir, const std::string& blendcfg, std::string& error);
  std::filesystem::path dir() const { return root_ / "case"; }
  std::filesystem::path log() const { return root_ / "runner.log"; }

 private:
  std::filesystem::path root_;
};

// The blend's figures from a run's blend_summary.json.
struct RunSummary {
  double sg = 0.0, api = 0.0, mw = 0.0;
  std::map<std::string, double> properties;                  // whole-crude, by name
  std::vector<std::string> components;                       // pseudocomponent ids
  std::map<std::string, std::vector<double>> per_component;  // "sg", "mw", property names
  std::string json;                                          // the file's text
};
// The blend's whole-crude figures of a run's blend_summary.csv (a run with
// --summary-rows): sg, api, mw and the properties; no components.
std::optional<RunSummary> read_run_rows(const std::filesystem::path& folder, std::string& error);
// Reads FOLDER/blend_summary.json; a value given as null reads as NaN.
std::optional<RunSummary> read_run_summary(const std::filesystem::path& folder, std::string& error);

// The files a run writes into its case folder.
bool is_run_output(const std::string& name);

}  // namespace hostsim::optimize
