#include "report_findings.h"

namespace hostsim::report {

std::vector<PageFinding> case_findings(const std::filesystem::path&, std::string& note) {
  note = "The case check is not part of this build of assay-host.";
  return {};
}

}  // namespace hostsim::report
