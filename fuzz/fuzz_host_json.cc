// The host.json loader on arbitrary bytes: it accepts or refuses with one
// line, and whatever it accepts builds an emulated host, saves, and the
// saved file loads again and saves to the same bytes. The direct reader
// takes only what the document reader accepts, with the same model to the
// bit.
#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "host_json.h"
#include "host_json_text.h"
#include "hostsim.h"

namespace {

bool same_numbers(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
  }
  return true;
}

bool same_model(const hostsim::CaseModel& a, const hostsim::CaseModel& b) {
  if (a.history_unit != b.history_unit || a.properties != b.properties ||
      a.property_units != b.property_units || a.components.size() != b.components.size() ||
      a.blocks.size() != b.blocks.size() || a.streams.size() != b.streams.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.components.size(); ++i) {
    const hostsim::Component &x = a.components[i], &y = b.components[i];
    if (x.id != y.id || x.pseudo != y.pseudo || x.nbp.has_value() != y.nbp.has_value() ||
        (x.nbp && !same_numbers({*x.nbp}, {*y.nbp})) ||
        !same_numbers({x.sg, x.mw, x.api, x.vlstd}, {y.sg, y.mw, y.api, y.vlstd})) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.blocks.size(); ++i) {
    if (a.blocks[i].name != b.blocks[i].name || a.blocks[i].outlets != b.blocks[i].outlets) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.streams.size(); ++i) {
    const hostsim::Stream &x = a.streams[i], &y = b.streams[i];
    if (x.name != y.name || x.has_curves != y.has_curves || x.curves.size() != y.curves.size()) {
      return false;
    }
    for (std::size_t p = 0; p < x.curves.size(); ++p) {
      if (!same_numbers(x.curves[p], y.curves[p])) return false;
    }
  }
  return same_numbers(a.liqdens_sg, b.liqdens_sg) && same_numbers(a.liqdens_api, b.liqdens_api) &&
         same_numbers(a.liqdens_vlstd, b.liqdens_vlstd) &&
         same_numbers(a.critprop_mw, b.critprop_mw);
}

std::string whole_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  hostsim::CaseModel direct, document;
  std::string why;
  if (hostsim::detail::read_host_json_direct(text, direct) &&
      (!hostsim::detail::read_host_json_document(text, document, why) ||
       !same_model(direct, document))) {
    __builtin_trap();
  }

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
