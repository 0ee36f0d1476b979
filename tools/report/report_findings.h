// The case check's findings for the report: the one place where the report
// calls the check.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report_inputs.h"

namespace hostsim::report {

// The check's findings on the case folder, errors first, then warnings,
// then notes (each group in the check's order), files named within the
// case folder. When the check could not
// look at the case, `note` says why and the list is empty.
std::vector<PageFinding> case_findings(const std::filesystem::path& case_dir, std::string& note);

}  // namespace hostsim::report
