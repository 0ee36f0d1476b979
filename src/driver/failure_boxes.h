// The boxed messages that end a run early. Each box goes first to unit 6
// and then, line for line the same, to the history listing unit NH; each
// shows the status word INFO of a failed run.
#pragma once

#include <string_view>

#include "common/limits.h"

namespace rtx::driver {

// The configuration could not be read: the errors the reader counted
// (shown as IERROR), or a line that made it fail.
void write_config_failure_box(Int NH, Int errors);

// The blend stopped: a value it needs was never stored, or an assay
// reader of the run failed.
void write_blend_failure_box(Int NH);

// The plex holds more components or properties than the run storage can
// take; the run is refused before anything is read or stored.
void write_component_limit_box(Int NH, Int components);
void write_property_limit_box(Int NH, Int properties);

// A failure the run did not foresee (what() of the exception caught).
void write_unexpected_failure_box(Int NH, std::string_view what);

}  // namespace rtx::driver
