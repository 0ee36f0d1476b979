#include "messages.h"

#include "hostsim.h"

namespace hostsim::detail {
namespace {
std::string& text() {
  static thread_local std::string t;
  return t;
}
}  // namespace

void host_message(std::string_view line) {
  text().append(line);
  text().push_back('\n');
}

void clear_host_messages() {
  text().clear();
}
const std::string& host_message_text() {
  return text();
}

}  // namespace hostsim::detail

namespace hostsim {
const std::string& host_messages() {
  return detail::host_message_text();
}
}  // namespace hostsim
