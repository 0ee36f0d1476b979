// The emulated host's record of the input files a run read (see
// hostsim::InputRecord), for the unit services.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hostsim.h"

namespace hostsim::detail {

// The record being kept (null: none).
InputRecord* recording();
// The record being answered from (null: the folder is read).
const InputRecord* replaying();

// Notes in the record that the file opened for reading under `name` gave
// `bytes` (null: it could not be read whole) or could not be opened
// (`error`).
void record_opened(InputRecord& record, const std::string& name, int error,
                   std::shared_ptr<const std::string> bytes);
// Notes an existence inquiry's answer.
void record_exists(InputRecord& record, const std::string& name, bool exists);
// The answer a record gives to an existence inquiry of `name`.
bool replayed_exists(const InputRecord& record, const std::string& name);

}  // namespace hostsim::detail
