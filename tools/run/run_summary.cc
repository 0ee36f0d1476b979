#include "run_summary.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "text_util.h"

namespace hostsim {
namespace {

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

namespace {

constexpr RunOutcome kOutcomes[] = {
    RunOutcome::completed,        RunOutcome::configuration_failure, RunOutcome::blend_failure,
    RunOutcome::no_configuration, RunOutcome::unexpected_failure,    RunOutcome::beyond_limits,
    RunOutcome::unknown,          RunOutcome::non_finite_result};

}  // namespace

const char* outcome_name(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::completed:
      return "completed";
    case RunOutcome::configuration_failure:
      return "configuration_failure";
    case RunOutcome::blend_failure:
      return "blend_failure";
    case RunOutcome::no_configuration:
      return "no_configuration";
    case RunOutcome::unexpected_failure:
      return "unexpected_failure";
    case RunOutcome::beyond_limits:
      return "beyond_limits";
    case RunOutcome::non_finite_result:
      return "non_finite_result";
    case RunOutcome::unknown:
      break;
  }
  return "unknown";
}

std::optional<RunOutcome> outcome_named(std::string_view name) {
  for (const RunOutcome o : kOutcomes) {
    if (name == outcome_name(o)) return o;
  }
  return std::nullopt;
}

std::string outcome_record(RunOutcome outcome) {
  return std::string("{\"outcome\": \"") + outcome_name(outcome) + "\"}\n";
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
    case RunOutcome::non_finite_result:
      return "non-finite result";
    case RunOutcome::unknown:
      break;
  }
  return "unknown (no listing)";
}

std::string summary_text(RunOutcome outcome, std::int64_t runs, const CaseModel& before,
                         const CaseModel& after, bool rows) {
  std::string out = std::string("outcome: ") + outcome_text(outcome) + "\n";
  out += "runs: " + std::to_string(runs) + "\n";
  out += "pseudocomponents: " + std::to_string(pseudo_count(before)) + "\n";
  if (!rows) return out;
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

namespace {

// A value the run wrote that is not a finite number: `after` is not finite
// and is not the very value `before` held.
bool written_non_finite(double before, double after) {
  if (std::isfinite(after)) return false;
  return !(std::isnan(before) && std::isnan(after)) && !(before == after);
}

}  // namespace

std::string non_finite_written(const CaseModel& before, const CaseModel& after) {
  for (std::size_t k = 0; k < after.components.size(); ++k) {
    const Component& a = after.components[k];
    const Component none;
    const Component& b = k < before.components.size() ? before.components[k] : none;
    for (const auto& [name, was, now] : {std::tuple{"SG", b.sg, a.sg},
                                         {"MW", b.mw, a.mw},
                                         {"API", b.api, a.api},
                                         {"VLSTD", b.vlstd, a.vlstd}}) {
      if (written_non_finite(was, now)) return std::string(name) + " of component " + a.id;
    }
  }
  for (std::size_t s = 0; s < after.streams.size(); ++s) {
    const Stream& a = after.streams[s];
    for (std::size_t p = 0; p < a.curves.size(); ++p) {
      for (std::size_t i = 0; i < a.curves[p].size(); ++i) {
        double was = NAN;
        if (s < before.streams.size() && p < before.streams[s].curves.size() &&
            i < before.streams[s].curves[p].size())
          was = before.streams[s].curves[p][i];
        if (!written_non_finite(was, a.curves[p][i])) continue;
        const std::string prop = p < after.properties.size() ? after.properties[p] : "a property";
        return prop + " of pseudocomponent " + std::to_string(i + 1) + " in stream " + a.name;
      }
    }
  }
  const struct {
    const char* name;
    const std::vector<double>& was;
    const std::vector<double>& now;
  } areas[] = {{"SG", before.liqdens_sg, after.liqdens_sg},
               {"API", before.liqdens_api, after.liqdens_api},
               {"VLSTD", before.liqdens_vlstd, after.liqdens_vlstd},
               {"MW", before.critprop_mw, after.critprop_mw}};
  for (const auto& area : areas) {
    for (std::size_t k = 0; k < area.now.size(); ++k) {
      if (written_non_finite(k < area.was.size() ? area.was[k] : NAN, area.now[k]))
        return std::string(area.name) + " of component " + std::to_string(k + 1) +
               " in the parameter areas";
    }
  }
  return {};
}

}  // namespace hostsim
