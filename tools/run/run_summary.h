// What the runner tells about a finished run: how the last call of the
// module ended, told by the lines that call wrote to the history listing,
// and the pseudocomponents' specific gravity and molecular weight before
// and after.
#pragma once

#include <cstdint>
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

// Follows the history listing as the module writes it (hook line() to the
// listing channel) and tells how the last call ended. `nprop` counts the
// listing's property lines: the host's petroleum properties plus the three
// standard ones. Nothing is kept but a few counts.
class OutcomeWatch {
 public:
  explicit OutcomeWatch(std::size_t nprop) : nprop_(nprop) {}
  // A call of the module begins: what earlier calls wrote no longer counts.
  void start_call();
  // Inline: it hears every listing line. A line the watch looks for begins,
  // after its blanks, with P, E or R; any other line only counts.
  void line(std::string_view text) {
    ++lines_;
    const std::size_t at = detail::leading_blanks(text);
    if (at < text.size()) {
      const char first = text[at];
      if ((first == 'P' || first == 'E' || first == 'R') && told(text.substr(at))) return;
    }
    if (from_head_ > 0) ++from_head_;
  }
  RunOutcome outcome() const;

 private:
  // A line that may tell something, from its first letter on: the head of
  // the property listing (true: the count from the head starts afresh) or a
  // box that ends the call.
  bool told(std::string_view from_letter);

  std::size_t nprop_;
  std::size_t lines_ = 0;                   // lines of this call
  std::size_t from_head_ = 0;               // lines from the property listing's head on
  RunOutcome box_ = RunOutcome::completed;  // the box that ended the call, if any
};

// How the last call recorded in a listing file ended, for tools that look
// at a run after the fact (the report): the file's lines are given to an
// OutcomeWatch in order. unknown when the file cannot be read or is empty.
RunOutcome outcome_of_listing_file(const std::string& path, std::size_t nprop);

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
