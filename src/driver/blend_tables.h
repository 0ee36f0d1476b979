// The blend property tables (report level DEBUG): for every property, every
// component's value in each of the 50 entry slots and in the blend slot.
#pragma once

#include "assay/property_store.h"
#include "common/limits.h"
#include "driver/run_storage.h"

namespace rtx::driver {

// Writes the tables to unit NH. Each value is fetched into -9999.0, so a
// value the store cannot give shows as -9999.0; a failed fetch sets INFO.
void write_blend_tables(const RunStorage& rs, const store::Pin& pin, Int& INFO);

}  // namespace rtx::driver
