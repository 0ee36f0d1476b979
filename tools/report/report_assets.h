// The page's own script and style sheet, built into assay-host from
// report.js and report.css beside this file.
#pragma once

#include <string_view>

namespace hostsim::report {
extern const std::string_view kReportScript;
extern const std::string_view kReportStyle;
}  // namespace hostsim::report
