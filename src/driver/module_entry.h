// What the exported entry keeps: the module's one run storage.
#pragma once

#include "driver/run_storage.h"

namespace rtx::driver {

// The run storage of the module's entry, made at its first use. The host
// loads the module once per process and calls rtx_assay without arguments,
// so what one run leaves for the next (the crude name lists, the readers'
// state, INFO) can live nowhere else; everything below the entry takes the
// run storage it works on as an argument. For tests and diagnostics.
RunStorage& entry_storage();

}  // namespace rtx::driver
