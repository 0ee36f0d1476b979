// What the readers report, as findings: the listener that the case-data
// library hands to the module's own readers. Its configuration part is in
// config_findings.cc, the assay lines' in assay_lines.cc, the values' in
// assay_values.cc, the bookkeeping of places and pending findings in
// listener.cc.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "api/rtxassay.h"
#include "check_files.h"
#include "host_json.h"

namespace hostsim::check::detail {

using rtx::AssaySkip;
using rtx::ConfigProblem;
using rtx::ConfigSetting;
using rtx::Int;
using rtx::ReadPlace;
using rtx::api::CaseData;
using rtx::api::Component;
using rtx::api::CrudeData;
using rtx::api::HostData;

// Property slots of the standard properties; the host's follow from 4.
constexpr Int kMolwSlot = 1, kSpgrSlot = 2, kVpctSlot = 3;
// Values at or above this mark missing data in the sectioned form.
constexpr double kMissingMark = rtx::assay_columns::sectioned::kMissingMark;

// The read forks it for each entry's assay file (the files are read in
// several threads) and joins the forks in entry order: what it holds and
// the findings it adds are those of one listener hearing the files one
// after the other.
class Listener : public rtx::api::ForkingObserver {
 public:
  struct Setting {
    Place at;
    std::string value, taken;
  };
  // Where the kept value of a (property, component) stands in its file.
  struct ValueAt {
    int line = 0, column = 0;
  };
  // One assay file as the reader went through it.
  struct AssayFile {
    std::string path;  // as shown
    std::size_t ncomp = 0;
    // The kept values' places of the standard properties (slots 1 to
    // kVpctSlot), per component (1-based), the only ones the rules name;
    // line 0: none.
    std::vector<ValueAt> places;
    ValueAt* value(Int prop, Int comp) {
      if (prop < 1 || prop > kVpctSlot || comp < 1 || static_cast<std::size_t>(comp) > ncomp)
        return nullptr;
      return &places[static_cast<std::size_t>(prop - 1) * (ncomp + 1) +
                     static_cast<std::size_t>(comp)];
    }
    const ValueAt* value(Int prop, Int comp) const {
      return const_cast<AssayFile*>(this)->value(prop, comp);
    }
    std::map<std::string, Place> unknown_properties;  // name as written -> header
  };

  Listener(const CaseFiles& files, const HostData& host, std::vector<Finding>& findings);

  std::map<std::pair<ConfigSetting, Int>, Setting> settings;  // the last line of each
  std::vector<std::pair<Int, Setting>> crude_names;           // every CRUDE NAME line
  // Every CRUDE n IN BLEND and CRUDE n FLOW RATE line, in file order.
  std::vector<std::tuple<ConfigSetting, Int, Setting>> entry_lines;
  std::map<std::string, AssayFile> assays;  // by file as configured
  std::set<std::string> missing_assays;     // as configured

  const Setting* setting(ConfigSetting s, Int index = 0) const {
    auto it = settings.find({s, index});
    return it == settings.end() ? nullptr : &it->second;
  }

  // Ends a pending finding about lost lines.
  void finish() { flush(); }

  // ---- one assay file apart (listener.cc) ----
  std::unique_ptr<rtx::ReadObserver> fork_entry() override;
  void join_entry(rtx::ReadObserver& fork) override;
  void entry_read(rtx::ReadObserver& fork) override;

  // ---- configuration (config_findings.cc) ----
  void config_setting(const ReadPlace& at, ConfigSetting s, Int index, std::string_view value,
                      std::string_view taken) override;
  void config_problem(const ReadPlace& at, ConfigProblem problem, std::string_view text) override;
  void config_lines_refused(std::string_view file, Int first, Int last, Int count) override;

  // ---- assay lines (assay_lines.cc) ----
  void assay_not_found(std::string_view file, Int slot) override;
  void assay_begun(std::string_view file, Int slot) override;
  void assay_line_skipped(const ReadPlace& at, AssaySkip why, std::string_view text) override;
  void assay_property_unknown(const ReadPlace& at, std::string_view name) override;
  void assay_component_unknown(const ReadPlace& at, std::string_view field) override;

  // ---- assay values (assay_values.cc) ----
  void assay_value_unread(const ReadPlace& at, std::string_view field) override;
  void assay_value(const ReadPlace& at, Int comp, Int prop, double value,
                   std::string_view field) override;
  void assay_line_values(const ReadPlace& line_at, Int comp,
                         std::span<const rtx::AssayValue> values, std::string_view text) override;

 private:
  // A fork: it hears one entry's assay file into findings of its own.
  struct Fork {};
  Listener(const Listener& parent, Fork);

  struct Pending {
    Finding finding;
    std::size_t lost = 0;
    const char* what = "";
  };

  // A BLEND BASIS or BLEND INDEX line the reader refused (C021).
  void blending_rule_problem(const Place& p, ConfigProblem problem, const std::string& t);

  // Both run for every value the readers read: the file's path is looked
  // up once per file name.
  Place place(const ReadPlace& at);
  AssayFile& file_of(const ReadPlace& at) {
    // The reader names its file by one view while it reads it.
    if (current_ != nullptr && at.file.data() == current_view_.data() &&
        at.file.size() == current_view_.size())
      return *current_;
    return file_named(at);
  }
  AssayFile& file_named(const ReadPlace& at);

  // How a line passed over looks, in the form being read: a data line, a
  // header, and what is off in a data line's columns.
  bool looks_like_data(const std::string& t) const;
  bool looks_like_header(const std::string& t) const;
  Finding misaligned(const Place& p, const std::string& t, const std::string& consequence) const;
  std::string misaligned_sectioned(const std::string& t) const;

  void keep_value(const ReadPlace& at, Int from, Int comp, Int prop, double value,
                  std::string_view field, FieldScan scan);

  // A005 and A006, out of the values' path.
  RTX_NOINLINE void decimal_comma(const ReadPlace& at, std::string_view from_number, int column,
                                  double value);
  RTX_NOINLINE void given_twice(const ReadPlace& at, Int comp, Int prop, double value,
                                const ValueAt& kept, int column);

  // Ends a pending finding, counting the lines lost with it.
  void flush();
  void add(const Place& p, Severity s, const char* code, std::string message, std::string hint) {
    add_finding(findings_, p, s, code, std::move(message), std::move(hint));
  }

  const CaseFiles& files_;
  std::vector<Finding> own_findings_;  // a fork's
  std::vector<Finding>& findings_;
  std::vector<std::string> comp_ids_, prop_names_;
  std::size_t ncomp_ = 0, nprops_ = 0;                     // their sizes
  std::map<std::string, std::string, std::less<>> paths_;  // file as named -> as shown
  std::string_view last_name_;                             // in paths_
  const std::string* last_path_ = nullptr;
  AssayFile* current_ = nullptr;  // the file of the last call
  std::string current_name_;
  std::string_view current_view_;  // as that call named it
  bool sectioned_ = false;
  bool repeat_ = false;  // the file is read for a second entry
  std::set<std::string> read_files_;
  bool quiet_ = false;  // inside a table whose property is unknown (already reported)
                        // The place of each value kept so far in the file being read, by
  // property slot and component ((slot) * (components + 1) + component),
  // for the values given twice: one for every file, an entry standing only
  // when it holds the number of the file being read (counted from 1).
  struct Seen {
    ValueAt at;
    std::uint32_t file = 0;
  };
  std::vector<Seen> seen_;
  std::uint32_t file_number_ = 0;
  std::optional<Pending> pending_;
};

}  // namespace hostsim::check::detail
