// The rules over what the readers stored, once the case is read: the case
// folder and host.json (folder_rules.cc), the configuration's settings
// (config_rules.cc) and the crudes' values and properties
// (value_rules.cc).
#pragma once

#include <string>
#include <vector>

#include "check_listener.h"

namespace hostsim::check::detail {

// Volume percents of a crude that sum this far from 100 are reported.
constexpr double kVpctSumTolerance = 0.5;
// Plausible specific gravity of a pseudocomponent.
constexpr double kLeastSg = 0.5, kMostSg = 1.3;
// Flows above this overflow the blend's sums (flow x percent x SG, over 650
// components and 50 entries) or come near enough to lose every digit.
constexpr double kLargestFlow = 1e200;

class Rules {
 public:
  Rules(const fs::path& dir, const CaseFiles& files, const HostData& host, const CaseData& data,
        const Listener& heard, std::vector<Finding>& findings);

  void run();

 private:
  // ---- the case folder and host.json ----
  // The configuration file a finding about the whole configuration names.
  Place config_file_place() const;
  void outputs();
  void host_order();
  void byte_order_marks();

  // ---- the configuration ----
  Int crude_index(const std::string& name) const;
  void crude_list();
  void flows();
  static bool thousands_separated(const std::string& t);
  void flow_value(Int entry, const Listener::Setting& set);
  void entries_given_twice();
  std::vector<std::string> crude_list_names() const;
  void blend_entries();
  std::string unreadable_file_hint(const std::string& file) const;
  void script_settings();
  void flow_units(bool flows_written);
  void update_target();
  void blending_rules();

  // ---- values and properties ----
  struct Share {
    double volume_share = 0.0, mass_share = 0.0;
  };
  Place value_place(const CrudeData& c, Int prop, std::size_t i) const;
  Place file_place(const CrudeData& c) const { return {files_.path(c.file), 0, 0}; }
  Place first_value_place(const CrudeData& c, Int prop) const;
  void crude_values(const CrudeData& c);
  std::string no_volume_hint(const CrudeData& c) const;
  void physical_missing(const CrudeData& c, const std::vector<double>& values, const char* table,
                        const char* host_name, const char* code);
  std::vector<Share> shares() const;
  void across_crudes();

  void add(const Place& p, Severity s, const char* code, std::string message, std::string hint) {
    add_finding(findings_, p, s, code, std::move(message), std::move(hint));
  }

  fs::path dir_;
  const CaseFiles& files_;
  const HostData& host_;
  const CaseData& data_;
  const Listener& heard_;
  std::vector<Finding>& findings_;
  std::string host_path_, host_text_;
};

}  // namespace hostsim::check::detail
