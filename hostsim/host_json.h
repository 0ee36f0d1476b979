// host.json, the host's state of a case folder, and host.after.json, the
// same schema written after a run.
//
// The loader refuses anything outside the schema with one line that names
// the file and the key, e.g.
//   host.json: components[3].id: more than 8 characters
// Array positions in keys count from 0. Nothing is changed in the model's
// caller-visible state unless the whole file is valid.
#pragma once

#include <string>
#include <string_view>

#include "case_model.h"

namespace hostsim {

// Reads and validates `path`. On success fills `model` and returns true; on
// failure leaves `model` as it was, sets `error` to one line and returns
// false.
bool load_host_json(const std::string& path, CaseModel& model, std::string& error);
// The end of `error` when load_host_json ran out of memory.
inline constexpr std::string_view kHostJsonOutOfMemory = ": out of memory while it was read";

// Writes `model` to `path` (under a temporary name, renamed into place when
// complete). Every key is written; each parameter list has max(given,
// number of components) entries; every stream with curves has one curve per
// property with one value per pseudocomponent; finite numbers read back to
// the same double, the others are written as "nan", "inf" or "-inf".
// Returns false with a one-line `error` when the file cannot be written.
bool save_host_json(const std::string& path, const CaseModel& model, std::string& error);

}  // namespace hostsim
