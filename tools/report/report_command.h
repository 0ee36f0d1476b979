// assay-host report CASE [--out FILE]: the blend report of a case folder
// after a run, one HTML page that stands alone.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>

namespace hostsim::report {

struct ReportRequest {
  std::filesystem::path case_dir;
  std::filesystem::path out;       // default: CASE/blend_report.html
  std::filesystem::path chart_js;  // the charting library's file
};

// Exit statuses of the report.
constexpr int kReportWritten = 0;
constexpr int kReportToolFailed = 1;  // the library is missing, the page cannot be written
constexpr int kReportBadCase = 2;     // the folder holds no run, or its files are not as expected

// Writes the page and names it on `out`; a failure goes to `err` as one
// line naming the file.
int write_report(const ReportRequest& request, std::FILE* out, std::FILE* err);

// Adds the `report` subcommand; when it runs, its exit status is put in
// `exit_status`.
void add_report_command(CLI::App& app, int& exit_status);

}  // namespace hostsim::report
