// File names as the module gives them: resolved in the working folder, each
// part of the path taken as written when it exists, else matched without
// regard to ASCII case in its folder, where exactly one entry must match.
#pragma once

#include <string>
#include <string_view>

namespace hostsim::detail {

// The name of a fixed-length text argument: without its leading and
// trailing blanks.
std::string file_name_of(std::string_view text);

// The path of an existing entry named `name` (empty when there is none, or
// when a part matches more than one entry without regard to case). An
// inquiry's case-blind match of a name is kept for the lookup after it.
std::string resolve_existing(const std::string& name, bool for_inquiry = false);

// Forgets the case-blind match kept for the next lookup (see
// path_lookup.cc); called where the host removes or renames an entry.
void forget_case_match();

// The path to create for `name`: its folders resolved as above, its last
// part as written.
std::string resolve_for_create(const std::string& name);

}  // namespace hostsim::detail
