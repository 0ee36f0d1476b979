// The emulated host's record of what a run read (see hostsim::InputRecord),
// for the unit services.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hostsim.h"

namespace hostsim::detail {

// The record being kept (null: none).
InputRecord* recording();

// Adds an open for reading to the record; its place in record.reads.
std::size_t record_open(InputRecord& record, const std::string& name, int error);
// Notes an existence inquiry's answer.
void record_exists(InputRecord& record, const std::string& name, bool exists);
// Adds bytes read to a digest.
std::uint64_t add_to_digest(std::uint64_t digest, std::string_view bytes);

}  // namespace hostsim::detail
