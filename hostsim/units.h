// The unit table of the emulated host: unit numbers handed out by
// HOST_LUN, files connected by HOST_OPEN, and the fixed channels (unit 6,
// the history listing NH, unit 95, the standard output).
#pragma once

#include <cstdint>
#include <string_view>

#include "line_reader.h"

namespace hostsim::detail {

// Forgets every unit (files still open for writing are abandoned, their
// targets left as they were); `history_unit` becomes unit NH.
void reset_units(std::int64_t history_unit);

// The next line of a unit; end of file for a unit with no file to read.
LineStatus read_unit_line(std::int64_t unit, std::string_view& line);

void write_unit_line(std::int64_t unit, std::string_view line);

// Units with a file connected right now (opened and not yet closed).
std::int64_t connected_units();

}  // namespace hostsim::detail
