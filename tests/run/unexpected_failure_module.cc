// A stand-in for the module: its call writes a box whose title is not any
// the module writes, and its outcome query gives the code named by
// RTX_STAND_IN_OUTCOME. The runner must tell the outcome by the query,
// whatever the listing says. Built twice, for the outcome it gives without
// RTX_STAND_IN_OUTCOME: that of a call that throws (an allocation that
// fails), and, with RTX_COMPONENT_LIMIT_BOX, that of a plex with more
// components than the module takes (a host the emulated host's own limits
// never give).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "api/module_outcome.h"
#include "host/host_api.h"

namespace {

std::int64_t chosen_outcome() {
  const char* code = std::getenv("RTX_STAND_IN_OUTCOME");
#ifdef RTX_COMPONENT_LIMIT_BOX
  if (code == nullptr) return RTX_OUTCOME_BEYOND_LIMITS;
#else
  if (code == nullptr) return RTX_OUTCOME_UNEXPECTED_FAILURE;
#endif
  return std::strtoll(code, nullptr, 10);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int64_t rtx_assay() {
  const std::int64_t history_unit = 7;
  const std::string title = "  RTX_ASSAYRTI: the run ended (a reworded box, code " +
                            std::to_string(chosen_outcome()) + ")";
  const std::string lines[] = {"  ************************************", title,
                               "         INFO =  -1", "  ************************************", ""};
  for (const std::int64_t unit : {std::int64_t{6}, history_unit}) {
    for (const std::string& line : lines) {
      const std::int64_t n = static_cast<std::int64_t>(line.size());
      HOST_WRITE_LINE(&unit, line.data(), &n);
    }
  }
  return 0;
}

extern "C" __attribute__((visibility("default"))) std::int64_t rtx_assay_outcome() {
  return chosen_outcome();
}
