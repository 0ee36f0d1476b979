// How a run ended, as the driver returns it up to the entry. The entry
// keeps the last one for the exported outcome query (api/module_outcome.h),
// whose codes these are.
#pragma once

#include "api/module_outcome.h"
#include "common/limits.h"
#include "common/run_status.h"

namespace rtx::driver {

enum class RunOutcome : Int {
  none = RTX_OUTCOME_NONE,
  completed = RTX_OUTCOME_COMPLETED,
  configuration_failure = RTX_OUTCOME_CONFIGURATION_FAILURE,
  blend_failure = RTX_OUTCOME_BLEND_FAILURE,
  no_configuration = RTX_OUTCOME_NO_CONFIGURATION,
  unexpected_failure = RTX_OUTCOME_UNEXPECTED_FAILURE,
  beyond_limits = RTX_OUTCOME_BEYOND_LIMITS,
};

// The outcome and the status a run ends with.
struct RunEnd {
  RunOutcome outcome = RunOutcome::completed;
  RunStatus status = RunStatus::at_call;
};

}  // namespace rtx::driver
