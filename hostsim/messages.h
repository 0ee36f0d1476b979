// Messages the emulated host raises about its own services (a refused
// HOST_FREE, an unknown unit option), kept for hostsim::host_messages().
#pragma once

#include <string>
#include <string_view>

namespace hostsim::detail {

void host_message(std::string_view line);
void clear_host_messages();
const std::string& host_message_text();

}  // namespace hostsim::detail
