// Reading a case's crudes through the module's own readers.
#include "case_data.h"

#include <memory>
#include <system_error>

#include "assay/property_store.h"
#include "driver/run_steps.h"
#include "driver/run_storage.h"
#include "host/host.h"
#include "host/plex_access.h"
#include "host_json.h"
#include "hostsim.h"

namespace hostsim::casedata {
namespace {

namespace fs = std::filesystem;
using rtx::Int;
using rtx::Real;
using rtx::driver::RunStorage;

// The case folder as the working folder for as long as this lives: the
// readers open their files by the names the configuration gives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& dir) {
    old_ = fs::current_path(ec_);
    if (!ec_) fs::current_path(dir, ec_);
  }
  ~WorkingFolder() {
    std::error_code ignored;
    if (!old_.empty()) fs::current_path(old_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  const std::error_code& error() const { return ec_; }

 private:
  fs::path old_;
  std::error_code ec_;
};

std::string trimmed(std::string_view text) {
  return std::string(rtx::trim_right(rtx::trim_left(text)));
}

Basis basis_of_slot(const RunStorage& rs, Int slot) {
  switch (rs.store.registry.basis(rtx::store::Prop(slot))) {
    case rtx::store::Basis::volume:
      return Basis::volume;
    case rtx::store::Basis::mole:
      return Basis::mole;
    default:
      break;
  }
  return Basis::mass;
}

Int property_slot(const RunStorage& rs, std::string_view name) {
  const std::optional<rtx::store::Prop> p = rs.store.registry.find(name);
  return p ? p->n : 0;
}

// The values of one property of a crude slot, NaN where the store holds
// none (a property never stored, or the missing-value mark).
std::vector<double> stored_row(const RunStorage& rs, Int slot, Int prop) {
  std::vector<double> row(static_cast<std::size_t>(rs.NCOMP), NAN);
  if (prop == 0) return row;
  for (Int i = 1; i <= rs.NCOMP; ++i) {
    const std::optional<Real> v = rs.store.values.get(
        rtx::store::Slot(slot), rtx::store::Comp(rs.COMP_ID[i - 1]), rtx::store::Prop(prop));
    if (v && *v != rtx::kMissingValue) row[i - 1] = *v;
  }
  return row;
}

Basis basis_of_rule(rtx::RuleBasis basis) {
  switch (basis) {
    case rtx::RuleBasis::volume:
      return Basis::volume;
    case rtx::RuleBasis::mole:
      return Basis::mole;
    case rtx::RuleBasis::mass:
      break;
  }
  return Basis::mass;
}

// The basis and index the configuration's blending rules give each
// property (property j of the run is props[j - 4]).
void take_rules(const RunStorage& rs, CaseData& data) {
  for (std::size_t p = 0; p < data.props.size(); ++p) {
    const rtx::PropertyRule& rule = rs.RULES.of[p + 3];
    if (rule.basis) data.props[p].basis = basis_of_rule(*rule.basis);
    data.props[p].index = index_text(rule.index_or_linear());
  }
}

void take_settings(const RunStorage& rs, CaseData& data) {
  data.total_flow = rs.BLEND_FLOW;
  data.flow_units = trimmed(rs.FLOW_UNITS.view());
  data.assay_format = trimmed(rs.ASSAYFMT.view());
  data.blend_block = trimmed(rs.BLEND_BLOCK.view());
  data.blend_stream = trimmed(rs.BLEND_STREAM.view());
  data.comp_basis = trimmed(rs.COMP_BASIS.view());
  data.report_format = trimmed(rs.PRNT.view());
}

void read_entries(RunStorage& rs, CaseData& data, ReadObserver* observer) {
  rs.store.values.create();
  const Int vpct = property_slot(rs, "VPCT"), spgr = property_slot(rs, "SPGR"),
            molw = property_slot(rs, "MOLW");
  std::vector<Int> slots;
  for (std::size_t p = 0; p < data.props.size(); ++p)
    slots.push_back(property_slot(rs, data.props[p].name));
  for (Int k = 1; k <= rtx::kMaxBlend; ++k) {
    if (!(rs.CRFLOW[k - 1] > 0.0)) continue;
    CrudeData crude;
    crude.entry = static_cast<int>(k);
    const Int index = rs.CRINDX[k - 1];
    crude.list_entry = index >= 1 && index <= rtx::kMaxCruds ? static_cast<int>(index) : 0;
    crude.name = trimmed(rtx::driver::crude_name_of(rs, k).view());
    crude.file = trimmed(rtx::driver::crude_file_of(rs, k).view());
    crude.flow = rs.CRFLOW[k - 1];
    crude.read_ok = rtx::driver::read_assay(rs, k, 0, observer) >= 0;
    crude.vpct = stored_row(rs, k, vpct);
    crude.spgr = stored_row(rs, k, spgr);
    crude.molw = stored_row(rs, k, molw);
    for (Int slot : slots) crude.props.push_back(stored_row(rs, k, slot));
    data.crudes.push_back(std::move(crude));
  }
  rs.store.values.release();
}

}  // namespace

LoadResult load_case_data(const fs::path& case_dir, ReadObserver* observer) {
  LoadResult result;
  CaseModel model;
  if (!load_host_json((case_dir / "host.json").string(), model, result.error)) return result;
  const WorkingFolder folder(case_dir);
  if (folder.error()) {
    result.error = case_dir.string() + ": " + folder.error().message();
    return result;
  }
  load_case(model);

  auto rs = std::make_unique<RunStorage>();
  rs->NCOMP = rtx::RTX_PLEXPAR("NCC");
  rs->NH = rtx::RTX_PLEXPAR("NH");
  rs->NPROP = rtx::RTX_PLEXPAR("NPROP") + 3;
  if (!rtx::driver::counts_fit(*rs)) {
    clear_captured();
    result.error = (case_dir / "host.json").string() + ": " +
                   std::to_string(model.components.size()) + " components and " +
                   std::to_string(model.properties.size()) +
                   " properties; the module takes at most " + std::to_string(rtx::kMaxComps) +
                   " and " + std::to_string(rtx::kMaxProps - 3);
    return result;
  }
  rtx::driver::read_component_list(*rs);
  rtx::driver::read_property_list(*rs);
  rtx::driver::register_properties(*rs);

  CaseData data;
  for (const Component& c : model.components) {
    data.comp_ids.push_back(c.id);
    data.pseudo.push_back(c.pseudo);
    data.host_sg.push_back(c.sg);
    data.host_mw.push_back(c.mw);
  }
  for (Int j = 4; j <= rs->NPROP; ++j) {
    PropertyInfo info_j;
    info_j.name = model.properties[static_cast<std::size_t>(j - 4)];
    info_j.basis = basis_of_slot(*rs, j);
    data.props.push_back(info_j);
  }

  rs->LUN_CFG = rtx::host::lun_get();
  data.config_found = rtx::driver::a_config_file_exists(*rs);
  Int info = 10;  // as the module is called
  if (data.config_found) {
    rs->IERROR = 0;
    info = rtx::driver::read_configuration(*rs, info, observer);
    rtx::driver::set_report_switches(*rs);
  }
  rtx::host::lun_free(rs->LUN_CFG);
  if (data.config_found) {
    data.config_ok = rs->IERROR == 0 && info >= 0;
    take_settings(*rs, data);
    take_rules(*rs, data);
    read_entries(*rs, data, observer);
  }
  clear_captured();
  result.data = std::move(data);
  return result;
}

std::vector<double> configured_flows(const CaseData& data) {
  std::vector<double> flows;
  for (const CrudeData& c : data.crudes) flows.push_back(c.flow);
  return flows;
}

}  // namespace hostsim::casedata
