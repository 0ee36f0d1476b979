// Error blocks of the new-crude script, written to the history listing.
#pragma once

#include "common/comp_id.h"
#include "common/limits.h"

namespace rtx::script_errors {

void write_molecular_weight(Int unit, const CompId& id, Real mw);
void write_sums(Int unit, Real sumvol, Real sumwgt, Real summol);
void write_no_target(Int unit);

}  // namespace rtx::script_errors
