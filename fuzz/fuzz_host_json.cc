// The host.json loader on arbitrary bytes: it accepts or refuses with one
// line, and whatever it accepts builds an emulated host, saves, and the
// saved file loads again and saves to the same bytes.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "host_json.h"
#include "hostsim.h"

namespace {

std::string whole_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::enter_work_dir();
  fuzzsupport::write_input("host.json", data, size);
  hostsim::CaseModel model;
  std::string error;
  if (!hostsim::load_host_json("host.json", model, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  hostsim::load_case(model);
  hostsim::CaseModel after = hostsim::save_case();
  if (!hostsim::save_host_json("host.after.json", after, error)) __builtin_trap();

  hostsim::CaseModel again;
  if (!hostsim::load_host_json("host.after.json", again, error)) __builtin_trap();
  if (!hostsim::save_host_json("host.again.json", again, error)) __builtin_trap();
  if (whole_file("host.after.json") != whole_file("host.again.json")) __builtin_trap();
  return 0;
}
