// Finding the stream that receives the blend, and its curve set.
#pragma once

#include <string_view>

#include "common/limits.h"

namespace rtx::target_stream {

// Searches the top hierarchy context for the block (its outlet 1) and the
// stream, a found stream taking precedence. Each name given and not found
// gets its history block. block and stream are the names without trailing
// blanks (empty: not searched). Returns the stream's plex identifier, 0 when
// there is none.
Int find(std::string_view block, std::string_view stream);

// The stream's integer area (LIAS).
Int integer_area(Int stream);

// Whether the stream (given by its integer area) has a curve set.
bool has_curve_set(Int integer_area);
// Base of the stream's curve set U (nine words per curve).
Int curve_set(Int integer_area);

// Base of the real area holding curve j's values (j = 1, 2, ...): the
// value for pseudocomponent i is plex word base + i - 1.
Int curve_values(Int curve_set, Int j);

}  // namespace rtx::target_stream
