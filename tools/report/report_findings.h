// The case check's findings for the report: the one place where the report
// calls the check.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/rtxassay.h"
#include "report_inputs.h"

namespace hostsim::report {

// The check's findings on the case folder, errors first, then warnings,
// then notes (each group in the check's order), files named within the
// case folder. When the check could not
// look at the case, `note` says why and the list is empty. `read` (may be
// null) receives the case as the check read it (null when it could not).
std::vector<PageFinding> case_findings(const std::filesystem::path& case_dir, std::string& note,
                                       std::shared_ptr<const rtx::api::CaseData>* read = nullptr);

}  // namespace hostsim::report
