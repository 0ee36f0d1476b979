// Control of the emulated host: what a runner or a test does around the
// module's calls. The services the module calls are the C functions of
// src/host/host_api.h, which this library defines.
#pragma once

#include <cstdint>
#include <string>

#include "case_model.h"

namespace hostsim {

// Builds the whole emulated host afresh from a model: plex (with every
// chain the module follows), heap, hierarchy, curve sets, parameter areas,
// unit table, run history. Log capture is reset to in-memory capture.
void load_case(const CaseModel& model);

// The host's state now (plex values, parameter areas, curves), with names as
// the model that load_case received gave them.
CaseModel save_case();

// The output channels the module writes to besides its own files.
enum class Channel { unit6, listing, history, stdout_, unit95 };

// By default every channel is captured in memory (captured() returns it).
// stream_logs_to(folder) instead streams each channel to its log file in
// that folder (unit6.log, listing.log, history.log, stdout.log,
// unit95.log), written under a temporary name; finish_logs() flushes and
// renames them into place. Streaming keeps memory flat on large runs.
void stream_logs_to(const std::string& folder);
bool finish_logs(std::string* error);

// In-memory capture of a channel: lines end with LF; the history channel is
// the HISTORY_WRITE texts concatenated byte for byte.
const std::string& captured(Channel ch);
void clear_captured();

// Words of PLEX_STORE in use by the heap right now (blocks not freed), and
// the number of HOST_ALLOC and HOST_FREE calls since load_case.
std::int64_t heap_words_in_use();
std::int64_t alloc_calls();
std::int64_t free_calls();

// Units with a file connected right now: a file opened by HOST_OPEN and
// not yet closed by HOST_CLOSE.
std::int64_t connected_units();

// Messages the host itself raised (a refused HOST_FREE, a bad handle),
// one per line.
const std::string& host_messages();

}  // namespace hostsim
