// What the runner tells about a finished run: how the last call of the
// module ended, read from the tail of the history listing, and the
// pseudocomponents' specific gravity and molecular weight before and after.
#pragma once

#include <cstdint>
#include <string>

#include "case_model.h"

namespace hostsim {

enum class RunOutcome {
  completed,              // the run went through to the new-crude script
  configuration_failure,  // ended by the configuration failure box
  blend_failure,          // ended by the blend failure box
  no_configuration,       // neither configuration file: only the property listing
  unknown,                // the listing could not be read
};

// How the last run ended, from the end of the history listing at `path`
// (listing.log). `nprop` counts the listing's property lines: the host's
// petroleum properties plus the three standard ones. Only the file's tail
// is read, however long the listing.
RunOutcome outcome_from_listing(const std::string& path, std::size_t nprop);

// The words the summary uses for an outcome, e.g. "blend failure".
const char* outcome_text(RunOutcome outcome);

// The summary the runner prints:
//   outcome: completed
//   runs: 1
//   pseudocomponents: 2
//     id          sg before     sg after    mw before     mw after
//     PC135F        0.70000      0.73456     100.0000     150.0000
// (an id in 8 columns after two blanks, then four columns of 13; a value of
// 1e7 or more in exponent form).
std::string summary_text(RunOutcome outcome, std::int64_t runs, const CaseModel& before,
                         const CaseModel& after);

}  // namespace hostsim
