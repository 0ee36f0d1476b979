#include "output_faults.h"

#include <cerrno>
#include <cstring>

#include "hostsim.h"
#include "text_util.h"

namespace hostsim::detail {
namespace {

std::vector<PlantedFault>& planted() {
  static thread_local std::vector<PlantedFault> faults;
  return faults;
}

std::vector<OutputFailure>& failures() {
  static thread_local std::vector<OutputFailure> list;
  return list;
}

std::string_view last_part(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

const char* step_name(FileStep step) {
  switch (step) {
    case FileStep::open:
      return "open";
    case FileStep::write:
      return "write";
    case FileStep::close:
      return "close";
    case FileStep::rename:
      return "rename";
    case FileStep::grow:
      return "grow";
    case FileStep::read:
      break;
  }
  return "read";
}

void plant_faults(std::vector<PlantedFault> faults) {
  planted() = std::move(faults);
}

int planted_error(std::string_view path, FileStep step) {
  if (planted().empty()) return 0;
  const std::string name = to_upper_ascii(last_part(path));
  for (const PlantedFault& f : planted())
    if (f.step == step && to_upper_ascii(f.name) == name) return f.error;
  return 0;
}

void record_output_failure(const std::string& path, FileStep step, int error) {
  for (const OutputFailure& f : failures())
    if (f.path == path && f.step == step_name(step) && f.error == error) return;
  failures().push_back({path, step_name(step), error});
}

void clear_output_failures() {
  failures().clear();
}

}  // namespace hostsim::detail

namespace hostsim {

const std::vector<OutputFailure>& output_failures() {
  return detail::failures();
}

std::string failure_text(const OutputFailure& f) {
  return f.path + ": cannot " + f.step + ": " + std::strerror(f.error);
}

bool plant_faults(std::string_view list, std::string& error) {
  static const std::pair<const char*, int> kErrors[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},
                                                        {"EACCES", EACCES}, {"EROFS", EROFS},
                                                        {"EDQUOT", EDQUOT}, {"ENOMEM", ENOMEM}};
  static const std::pair<const char*, detail::FileStep> kSteps[] = {
      {"open", detail::FileStep::open},   {"write", detail::FileStep::write},
      {"close", detail::FileStep::close}, {"rename", detail::FileStep::rename},
      {"read", detail::FileStep::read},   {"grow", detail::FileStep::grow}};
  std::vector<detail::PlantedFault> faults;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    const std::size_t c1 = item.find(':');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : item.find(':', c1 + 1);
    if (c2 == std::string_view::npos || c1 == 0) {
      error = "fault \"" + std::string(item) + "\": not NAME:STEP:ERROR";
      return false;
    }
    detail::PlantedFault f;
    f.name = std::string(item.substr(0, c1));
    const std::string_view step = item.substr(c1 + 1, c2 - c1 - 1);
    const std::string_view err = item.substr(c2 + 1);
    bool step_known = false;
    for (const auto& [word, value] : kSteps)
      if (step == word) {
        f.step = value;
        step_known = true;
      }
    for (const auto& [word, value] : kErrors)
      if (err == word) f.error = value;
    if (f.error == 0 && !err.empty() && err.find_first_not_of("0123456789") == std::string::npos &&
        err.size() < 5)
      f.error = std::stoi(std::string(err));
    if (!step_known || f.error <= 0) {
      error = "fault \"" + std::string(item) + "\": unknown step or error";
      return false;
    }
    faults.push_back(std::move(f));
  }
  detail::plant_faults(std::move(faults));
  return true;
}

std::string planted_fault_list() {
  std::string list;
  for (const detail::PlantedFault& f : detail::planted()) {
    if (!list.empty()) list += ',';
    const std::string name = detail::to_upper_ascii(f.name) == "READER-HEAP" ? "heap" : f.name;
    list += name + ':' + detail::step_name(f.step) + ':' + std::to_string(f.error);
  }
  return list;
}

}  // namespace hostsim
