// A stand-in for the module whose call ends in one of its refusal boxes,
// as the module's entry writes them: the runner must tell each outcome by
// its exit status. Built twice: the unexpected-failure box (a call that
// throws, as an allocation that fails), and, with RTX_COMPONENT_LIMIT_BOX,
// the box of a plex with more components than the module takes (a host
// the emulated host's own limits never give).
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "host/host_api.h"

extern "C" __attribute__((visibility("default"))) std::int64_t rtx_assay() {
  const std::int64_t history_unit = 7;
#ifdef RTX_COMPONENT_LIMIT_BOX
  static const char* const kBox[] = {"  **********************************************",
                                     "  RTX_ASSAYRTI: Too many components in the plex.",
                                     "        NCOMP =  651",
                                     "    MAX_COMPS =  650",
                                     "         INFO =  -1",
                                     "  **********************************************",
                                     ""};
#else
  static const char* const kBox[] = {"  ************************************",
                                     "  RTX_ASSAYRTI: Unexpected failure: std::bad_alloc",
                                     "         INFO =  -1",
                                     "  ************************************", ""};
#endif
  for (const std::int64_t unit : {std::int64_t{6}, history_unit}) {
    for (const char* line : kBox) {
      const std::int64_t n = static_cast<std::int64_t>(std::strlen(line));
      HOST_WRITE_LINE(&unit, line, &n);
    }
  }
  return 0;
}
