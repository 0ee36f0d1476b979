// The status a run carries from one step to the next: nothing read yet,
// the last active entry's assay read, or failed. The module's entry gives
// it to the host as the status word INFO (info_word); the boxes of the
// driver and the configuration reader show that word.
#pragma once

#include "common/limits.h"

namespace rtx {

enum class RunStatus { at_call, assay_read, failed };

constexpr Int info_word(RunStatus status) {
  switch (status) {
    case RunStatus::at_call:
      return 10;
    case RunStatus::assay_read:
      return 0;
    case RunStatus::failed:
      break;
  }
  return -1;
}

}  // namespace rtx
