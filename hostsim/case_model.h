// The state of the emulated host as a case folder's host.json describes it.
// The loader (host_json) turns host.json into a CaseModel, the emulated host
// is built from one (hostsim::load_case) and gives one back after a run
// (hostsim::save_case), which the saver writes as host.after.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct Component {
  std::string id;  // 1 to 8 printable ASCII characters, as given
  bool pseudo = false;
  double sg = 0.0;
  double mw = 0.0;
  double api = 0.0;
  double vlstd = 0.0;
  // Normal boiling point, K: the centre of the component's boiling range
  // for assay import. Optional; host.after.json keeps it as given.
  std::optional<double> nbp;
};

struct Block {
  std::string name;                  // as given (the hierarchy holds it upper-cased)
  std::vector<std::string> outlets;  // stream names as given
};

struct Stream {
  std::string name;  // as given
  bool has_curves = false;
  // curves[p][i]: value of property p (in `properties` order) for
  // pseudocomponent i (in pseudocomponent order). Present only when
  // has_curves; a property host.json did not list holds 0.0.
  std::vector<std::vector<double>> curves;
};

struct CaseModel {
  std::int64_t history_unit = 7;
  std::vector<std::string> properties;  // petroleum property names, plex order
  // The unit of each property's values, as host.json names it for the
  // reader of the results (the host does not use it): property_units[p]
  // belongs to properties[p]; an empty text, or no entry, is no unit.
  std::vector<std::string> property_units;
  std::vector<Component> components;  // host order
  std::vector<Block> blocks;
  std::vector<Stream> streams;
  // Parameter areas by component number (index 0 is component 1).
  std::vector<double> liqdens_sg, liqdens_api, liqdens_vlstd, critprop_mw;
};

// The unit of property p, or "" when none is given.
inline const std::string& property_unit(const CaseModel& m, std::size_t p) {
  static const std::string kNone;
  return p < m.property_units.size() ? m.property_units[p] : kNone;
}

// Counts pseudocomponents of a model.
inline std::size_t pseudo_count(const CaseModel& m) {
  std::size_t n = 0;
  for (const auto& c : m.components) n += c.pseudo ? 1 : 0;
  return n;
}

}  // namespace hostsim
