// The round trip's look at what the module itself wrote: each
// pseudocomponent's blended SG and MW and the target stream's property
// curves in host.after.json, against the optimiser's own blend of the same
// flows. The limits are checked on the run's summary; this catches a
// module whose blend differs from the optimiser's even where the summary's
// whole-crude figures would agree.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "api/rtxassay.h"

namespace hostsim::optimize {

struct ModuleCheck {
  bool read = false;                  // host.after.json could be read
  std::string error;                  // why not
  std::size_t compared = 0;           // values compared
  std::vector<std::string> disagree;  // "PC650F SG: module 0.91, optimiser 0.9", at most 10
  std::size_t disagreeing = 0;        // how many disagree in all
};

// Compares `host_after` (a run's host.after.json) with `predicted`, the
// optimiser's summary of the flows the run was given: every
// pseudocomponent that the blend holds (volume above 0), each value within
// 1e-6 of max(1, |value|).
ModuleCheck check_module_values(const rtx::api::CaseData& data, const rtx::api::Summary& predicted,
                                const std::filesystem::path& host_after);

}  // namespace hostsim::optimize
