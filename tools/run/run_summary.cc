#include "run_summary.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "text_util.h"

namespace hostsim {
namespace {

constexpr std::string_view kListingHead = "Petro Props from Plex:";
constexpr std::string_view kConfigBox = "Error returned from RTX_ASSAYINI";
constexpr std::string_view kBlendBox = "RTX_ASSAYRTI: Error blending assays.";
constexpr std::string_view kUnexpectedBox = "RTX_ASSAYRTI: Unexpected failure: ";
constexpr std::string_view kComponentLimitBox = "RTX_ASSAYRTI: Too many components in the plex.";
constexpr std::string_view kPropertyLimitBox = "RTX_ASSAYRTI: Too many properties in the plex.";

std::string fixed(double v, int decimals) {
  char buf[64];
  if (std::isnan(v)) {
    // printf would show the sign bit of a NaN ("-nan"); the case files and
    // host.after.json write it as "nan".
    std::snprintf(buf, sizeof buf, "%13s", "nan");
  } else if (std::isfinite(v) && std::fabs(v) >= 1e7) {
    std::snprintf(buf, sizeof buf, "%13.5e", v);
  } else {
    std::snprintf(buf, sizeof buf, "%13.*f", decimals, v);
  }
  return buf;
}

}  // namespace

void OutcomeWatch::start_call() {
  lines_ = from_head_ = 0;
  box_ = RunOutcome::completed;
}

bool OutcomeWatch::told(std::string_view from_letter) {
  if (from_letter == kListingHead) {
    from_head_ = 1;
    box_ = RunOutcome::completed;
    return true;
  }
  if (from_letter == kConfigBox) {
    box_ = RunOutcome::configuration_failure;
  } else if (from_letter == kBlendBox) {
    box_ = RunOutcome::blend_failure;
  } else if (from_letter.starts_with(kUnexpectedBox)) {
    box_ = RunOutcome::unexpected_failure;
  } else if (from_letter == kComponentLimitBox || from_letter == kPropertyLimitBox) {
    box_ = RunOutcome::beyond_limits;
  }
  return false;
}

RunOutcome OutcomeWatch::outcome() const {
  if (lines_ == 0) return RunOutcome::unknown;
  if (box_ != RunOutcome::completed) return box_;
  if (from_head_ == 3 + nprop_) return RunOutcome::no_configuration;
  return RunOutcome::completed;
}

RunOutcome outcome_of_listing_file(const std::string& path, std::size_t nprop) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return RunOutcome::unknown;
  OutcomeWatch watch(nprop);
  std::string text;
  while (std::getline(in, text)) watch.line(text);
  return in.bad() ? RunOutcome::unknown : watch.outcome();
}

const char* outcome_text(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::completed:
      return "completed";
    case RunOutcome::configuration_failure:
      return "configuration failure";
    case RunOutcome::blend_failure:
      return "blend failure";
    case RunOutcome::no_configuration:
      return "no configuration file";
    case RunOutcome::unexpected_failure:
      return "unexpected failure";
    case RunOutcome::beyond_limits:
      return "case beyond the module's limits";
    case RunOutcome::unknown:
      break;
  }
  return "unknown (no listing)";
}

std::string summary_text(RunOutcome outcome, std::int64_t runs, const CaseModel& before,
                         const CaseModel& after) {
  std::string out = std::string("outcome: ") + outcome_text(outcome) + "\n";
  out += "runs: " + std::to_string(runs) + "\n";
  out += "pseudocomponents: " + std::to_string(pseudo_count(before)) + "\n";
  char head[80];
  std::snprintf(head, sizeof head, "  %-8s%13s%13s%13s%13s\n", "id", "sg before", "sg after",
                "mw before", "mw after");
  out += head;
  for (std::size_t k = 0; k < before.components.size(); ++k) {
    const Component& b = before.components[k];
    if (!b.pseudo) continue;
    const Component& a = k < after.components.size() ? after.components[k] : b;
    char id[16];
    std::snprintf(id, sizeof id, "  %-8s", b.id.c_str());
    out += id + fixed(b.sg, 5) + fixed(a.sg, 5) + fixed(b.mw, 4) + fixed(a.mw, 4) + "\n";
  }
  return out;
}

}  // namespace hostsim
