// The run driver: one complete blending run.
#pragma once

#include "common/limits.h"
#include "driver/run_outcome.h"
#include "driver/run_storage.h"

namespace rtx {

// Reads the plex and the configuration, reads one assay per active blend
// entry, blends them, writes the blend into the host and writes the
// new-crude script. Returns how the run ended, with the status it ends
// with (10 as the call begins, -1 when a failure ended the run); every
// failure is reported on the units before the return.
driver::RunEnd RTX_ASSAYRTI(driver::RunStorage& rs);

}  // namespace rtx
