// The blend property tables (report level DEBUG): for every property, every
// component's value in each of the 50 entry slots and in the blend slot.
#pragma once

#include "assay/property_store.h"
#include "common/limits.h"
#include "driver/run_storage.h"

namespace rtx::driver {

// Writes the tables to unit NH. A value the store cannot give shows as
// -9999.0, after the failed GET's block; false when some value was not
// given.
bool write_blend_tables(const RunStorage& rs, const store::Pin& pin);

}  // namespace rtx::driver
