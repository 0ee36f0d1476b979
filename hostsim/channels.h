// The host's output channels (unit 6, the history listing NH, the run
// history, the standard output, unit 95): captured in memory, or streamed to
// log files under temporary names and put in place at the end, each in
// one step (see FileWriter).
#pragma once

#include <string_view>

#include "hostsim.h"

namespace hostsim::detail {

// Appends a line and its LF.
void channel_line(Channel ch, std::string_view line);
// Appends bytes as they are.
void channel_bytes(Channel ch, std::string_view bytes);
// Back to in-memory capture, everything captured so far dropped; a log
// stream still open is abandoned (its temporary file removed).
void reset_channels();

}  // namespace hostsim::detail
