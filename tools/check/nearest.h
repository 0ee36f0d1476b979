// The nearest valid name to a misspelt one, for the check's suggestions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim::check {

// Edit distance: insertions, deletions, substitutions and swaps of two
// neighbouring characters each cost 1 (optimal string alignment).
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate nearest to `name` when it is close enough to be a likely
// misspelling (at most a third of the name's length, at least 1) and no
// other candidate is as near; none when `name` is a candidate. Distances
// are taken without regard to ASCII case, so a candidate that differs only
// in case is the nearest.
std::optional<std::string> nearest_name(std::string_view name,
                                        const std::vector<std::string>& candidates);

}  // namespace hostsim::check
