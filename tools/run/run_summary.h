// What the runner tells about a finished run: how the last call of the
// module ended (as the module's outcome query tells it), the record of it
// the runner leaves, and the pseudocomponents' specific gravity and
// molecular weight before and after.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "case_model.h"
#include "text_util.h"

namespace hostsim {

enum class RunOutcome {
  completed,              // the run went through to the new-crude script
  configuration_failure,  // ended by the configuration failure box
  blend_failure,          // ended by the blend failure box
  no_configuration,       // neither configuration file: only the property listing
  unexpected_failure,     // ended by the module's unexpected-failure box
  beyond_limits,          // refused: more components or properties than the module takes
  unknown,                // the call wrote no listing
  // The calls completed but wrote a value that is not a finite number (an
  // infinite SG, a NaN curve value): told by the runner, never by the
  // listing; the host is kept as it was.
  non_finite_result,
};

// The record of how a run ended that the runner writes beside the run's
// other outputs, for tools that look at the run after the fact (the
// report): one JSON object, {"outcome": NAME}, NAME from outcome_name.
inline constexpr const char* kOutcomeRecordFile = "outcome.json";

// The outcome's name in the record: "completed", "configuration_failure",
// "blend_failure", "no_configuration", "unexpected_failure",
// "beyond_limits", "non_finite_result" or "unknown".
const char* outcome_name(RunOutcome outcome);
// The outcome of a name outcome_name gives; none for any other text.
std::optional<RunOutcome> outcome_named(std::string_view name);
// The record's text for an outcome, ended by a line end.
std::string outcome_record(RunOutcome outcome);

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
// With rows false only the first three lines (the compact form).
std::string summary_text(RunOutcome outcome, std::int64_t runs, const CaseModel& before,
                         const CaseModel& after, bool rows = true);

// The first value of `after` that is not a finite number where `before`
// held another value (a value the run wrote), as "SG of component PC100F"
// or "SULFUR of pseudocomponent 3 in stream S1"; empty when there is none.
std::string non_finite_written(const CaseModel& before, const CaseModel& after);

}  // namespace hostsim
