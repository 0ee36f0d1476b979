// The blend summary table in the host's run history: a head, one row per
// active blend entry, a foot. Every history line is padded with blanks to
// 132 characters and handed over behind a line feed, so each text handed to
// the history is 133 characters long.
#pragma once

#include <string_view>

#include "common/limits.h"

namespace rtx::driver {

inline constexpr std::size_t kHistoryWidth = 132;

// Hands one history line over: line feed, then the content padded or cut
// to kHistoryWidth.
void write_history_line(std::string_view content);

void write_history_head();

// The row of entry k: its flow, the sum of its volume percents, its
// specific gravity and API gravity, and its crude name (trailing blanks
// ignored; right-aligned in 8 columns, or cut to 8).
void write_history_row(Int k, Real flow, Real sum_v, Real sg, Real api,
                       std::string_view crude_name);

void write_history_foot();

}  // namespace rtx::driver
