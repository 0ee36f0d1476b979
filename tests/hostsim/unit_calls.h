// Opening and closing units through the host services, as the module does,
// for the tests of the emulated host's files.
#pragma once

#include <cstdint>
#include <string>

#include "host/host_api.h"

namespace unitcalls {

// HOST_OPEN of the named file on unit with the given options; the status.
inline int64_t open_unit(int64_t unit, const std::string& name, const std::string& options) {
  int64_t status = -1;
  HOST_OPEN(&unit, " ", 1, name.data(), static_cast<int64_t>(name.size()), " ", 1, options.data(),
            static_cast<int64_t>(options.size()), &status);
  return status;
}

// HOST_CLOSE with "STATUS=KEEP"; the status.
inline int64_t close_unit(int64_t unit) {
  int64_t status = -1;
  HOST_CLOSE(&unit, "STATUS=KEEP", 11, &status);
  return status;
}

}  // namespace unitcalls
