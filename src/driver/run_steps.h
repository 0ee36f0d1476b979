// The steps of a run up to the reading of the assays, for a tool that reads
// a case as a run reads it, on a run storage of its own, with a listener
// for what the readers skip or drop. The run itself passes no listener.
#pragma once

#include "assay/assay_readers.h"
#include "common/read_observer.h"
#include "config/assayini.h"
#include "driver/run_storage.h"

namespace rtx::driver {

// False (after the limit box) when the plex's counts do not fit the run
// storage.
bool counts_fit(const RunStorage& rs);
// The component identifiers and the property names from the plex.
void read_component_list(RunStorage& rs);
void read_property_list(RunStorage& rs);
// The property registry afresh: the three standard slots, then the host's
// petroleum properties with their blend bases.
void register_properties(RunStorage& rs);
// Names the two configuration files; true when either exists.
bool a_config_file_exists(RunStorage& rs);
// Both configuration files through the configuration reader (config_unit must
// be reserved), as the call of the module begins; how the reader ended.
ConfigStatus read_configuration(RunStorage& rs, ReadObserver* observer);
// The debug and full-report switches from the report format.
void set_report_switches(RunStorage& rs);
// The assay of blend entry k into crude slot k, by the configured form; how
// the reader ended.
AssayStatus read_assay(RunStorage& rs, Int k, ReadObserver* observer);

}  // namespace rtx::driver
