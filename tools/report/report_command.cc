#include "report_command.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "file_writer.h"
#include "report_assets.h"
#include "report_inputs.h"
#include "report_page.h"

#ifndef RTX_CHARTJS_FILE
#define RTX_CHARTJS_FILE "/usr/share/javascript/chart.js/chart.min.js"
#endif

namespace hostsim::report {
namespace {

namespace fs = std::filesystem;

void report_error(std::FILE* err, const std::string& message) {
  std::fprintf(err, "assay-host report: %s\n", message.c_str());
}

// A script inlined into the page ends at the first "</script" in it.
bool holds_script_end(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("</script") != std::string::npos || lower.find("<!--") != std::string::npos;
}

// Chart.js takes some 200 KB; a file of more than 16 MiB is none.
constexpr std::uintmax_t kMaxChartLibraryBytes = std::uintmax_t{16} << 20;

bool read_chart_library(const fs::path& path, std::string& text, std::string& error) {
  std::string why;
  if (!read_bounded_file(path, kMaxChartLibraryBytes, text, why)) {
    error = path.string() + ": " + why;
    if (why.rfind("cannot be read", 0) == 0)
      error += " (the charting library Chart.js: install the Debian package libjs-chart.js)";
    return false;
  }
  if (text.empty() || holds_script_end(text)) {
    error = path.string() + ": not a Chart.js file that can be inlined into a page";
    return false;
  }
  return true;
}

}  // namespace

int write_report(const ReportRequest& request, std::FILE* out_stream, std::FILE* err) {
  std::string error;
  std::string chart_js;
  if (!read_chart_library(request.chart_js, chart_js, error)) {
    report_error(err, error);
    return kReportToolFailed;
  }
  ReportInputs inputs;
  if (!load_report_inputs(request.case_dir, inputs, error)) {
    report_error(err, error);
    return kReportBadCase;
  }
  const std::string page =
      render_report_page(inputs, {chart_js, kReportScript, kReportStyle,
                                  utc_minutes(std::chrono::system_clock::now()), page_nonce()});
  const fs::path out = request.out.empty() ? request.case_dir / "blend_report.html" : request.out;
  detail::FileWriter writer;
  int code = writer.open(out.string());
  if (code == 0) {
    writer.write(page);
    code = writer.commit();
  }
  if (code != 0) {
    report_error(err, out.string() + ": cannot be written: " + std::strerror(code));
    return kReportToolFailed;
  }
  std::fprintf(out_stream, "report written: %s\n", out.string().c_str());
  return kReportWritten;
}

void add_report_command(CLI::App& app, int& exit_status) {
  auto request = std::make_shared<ReportRequest>();
  request->chart_js = RTX_CHARTJS_FILE;
  CLI::App* cmd =
      app.add_subcommand("report", "Write the blend report of a case folder after a run.");
  cmd->add_option("CASE", request->case_dir, "case folder after `assay-host run`")->required();
  cmd->add_option("--out", request->out, "the page to write (default CASE/blend_report.html)");
  cmd->add_option("--chart-js", request->chart_js, "the Chart.js file to inline")
      ->envname("RTX_CHARTJS");
  cmd->callback([request, &exit_status] { exit_status = write_report(*request, stdout, stderr); });
}

}  // namespace hostsim::report
