// The run driver: one complete blending run.
#pragma once

#include "common/limits.h"
#include "driver/run_storage.h"

namespace rtx {

// Reads the plex and the configuration, reads one assay per active blend
// entry, blends them, writes the blend into the host and writes the
// new-crude script. INFO comes in as 10 and is -1 when a failure ended the
// run; every failure is reported on the units before the return.
void RTX_ASSAYRTI(driver::RunStorage& rs, Int& INFO);

}  // namespace rtx
