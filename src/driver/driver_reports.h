// The driver's listings and diagnostics on the units: the property listing
// that opens every run, and the diagnostics that report level DEBUG
// switches on (configuration, plex SG and MW, the read banner, the entry
// and component lines of the entry summaries).
#pragma once

#include <span>

#include "common/comp_id.h"
#include "common/limits.h"
#include "driver/run_storage.h"

namespace rtx::driver {

// The property names of the run, numbered, to unit NH.
void write_property_listing(const RunStorage& rs);

// The settings and lists the configuration reader returned and the errors
// it counted, to unit NH.
void write_config_diagnostics(const RunStorage& rs, Int config_errors);

// One line per component with the plex value given (SG or MW), to unit NH.
void write_plex_table(const RunStorage& rs, std::span<const Real> values);

// The banner announcing the assay reads, to the standard output.
void write_read_banner();

// The two lines that introduce blend entry k, to unit 6 and then unit NH.
void write_entry_lines(const RunStorage& rs, Int k);

// One component of an entry summary: its volume percent and specific
// gravity and the running sums after it, to unit NH.
void write_component_line(Int NH, const CompId& name, Real v, Real s, Real sum_v, Real sum_vs);

}  // namespace rtx::driver
