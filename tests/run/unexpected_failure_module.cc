// A stand-in for the module whose call ends in the unexpected-failure box,
// as the module's entry writes it when a call throws (an allocation that
// fails): the runner must tell that outcome by its exit status.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "host/host_api.h"

extern "C" __attribute__((visibility("default"))) std::int64_t rtx_assay() {
  const std::int64_t history_unit = 7;
  static const char* const kBox[] = {"  ************************************",
                                     "  RTX_ASSAYRTI: Unexpected failure: std::bad_alloc",
                                     "         INFO =  -1",
                                     "  ************************************", ""};
  for (const std::int64_t unit : {std::int64_t{6}, history_unit}) {
    for (const char* line : kBox) {
      const std::int64_t n = static_cast<std::int64_t>(std::strlen(line));
      HOST_WRITE_LINE(&unit, line, &n);
    }
  }
  return 0;
}
