#include "driver/assayrti.h"

#include "assay/assay_readers.h"
#include "assay/custpval.h"
#include "assay/property_store.h"
#include "common/stage_timer.h"
#include "config/assayini.h"
#include "driver/blend.h"
#include "driver/blend_tables.h"
#include "driver/driver_reports.h"
#include "driver/failure_boxes.h"
#include "driver/history_table.h"
#include "driver/rule_reports.h"
#include "driver/run_steps.h"
#include "driver/run_storage.h"
#include "host/host.h"
#include "host/plex_access.h"
#include "host/unit_guard.h"
#include "update/update.h"

namespace rtx {

namespace {

using driver::RunEnd;
using driver::RunOutcome;
using driver::RunStorage;

constexpr Int kUnit6 = 6;
// The status of a run that failed.
constexpr Int kFailed = -1;

}  // namespace

namespace driver {

// ---- the plex ----

// Refuses a plex that the run storage cannot hold, before anything is
// read into it: the box is all the run writes.
bool counts_fit(const RunStorage& rs) {
  if (rs.NCOMP < 0 || rs.NCOMP > kMaxComps) {
    driver::write_component_limit_box(rs.NH, rs.NCOMP, kFailed);
    return false;
  }
  if (rs.NPROP < 3 || rs.NPROP > kMaxProps) {
    driver::write_property_limit_box(rs.NH, rs.NPROP, kFailed);
    return false;
  }
  return true;
}

void read_component_list(RunStorage& rs) {
  for (Int i = 1; i <= rs.NCOMP; ++i) rs.COMP_ID[i - 1] = i;
  const auto n = static_cast<std::size_t>(rs.NCOMP);
  RTX_GETCID(rs.NCOMP, std::span<const Int>(rs.COMP_ID).first(n), rs.COMPNAME, rs.IERROR);
}

void read_property_list(RunStorage& rs) {
  for (Int j = 1; j <= rs.NPROP; ++j) rs.PROP_ID[j - 1] = j;
  const auto n = static_cast<std::size_t>(rs.NPROP);
  RTX_PROPLIST(rs.NPROP, std::span<const Int>(rs.PROP_ID).first(n), rs.PROPNAME, rs.IERROR);
}

void register_properties(RunStorage& rs) {
  store::Registry& r = rs.store.registry;
  r.setup();
  for (Int j = 4; j <= rs.NPROP; ++j) {
    r.set_name(store::Prop(j), rs.PROPNAME[j - 1].view());
    r.set_basis(store::Prop(j), "WGT");
  }
  rs.ISTAT = 0;
}

// ---- the configuration ----

bool a_config_file_exists(RunStorage& rs) {
  rs.CFGFILE = "assaycfg.ini";
  rs.BLENDFILE = "blendcfg.ini";
  const bool cfg = host::exists(rs.LUN_CFG, rs.CFGFILE, rs.IERROR);
  const bool blend = host::exists(rs.LUN_CFG, rs.BLENDFILE, rs.IERROR);
  return cfg || blend;
}

// The status the configuration reader leaves, from the status of the run
// so far (which its boxes show).
Int read_configuration(RunStorage& rs, Int info, ReadObserver* observer) {
  AssayIniArgs a{.cfg_file = rs.CFGFILE,
                 .blend_file = rs.BLENDFILE,
                 .assay_format = rs.ASSAYFMT,
                 .blend_block = rs.BLEND_BLOCK,
                 .blend_stream = rs.BLEND_STREAM,
                 .comp_basis = rs.COMP_BASIS,
                 .max_cruds = kMaxCruds,
                 .max_blend = kMaxBlend,
                 .flow_variable = rs.FLOWVAR,
                 .crude_name = rs.CRNAME,
                 .prop_count = rs.NPROP,
                 .prop_names = rs.PROPNAME,
                 .crude_index = rs.CRINDX,
                 .crude_flow = rs.CRFLOW,
                 .crude_file = rs.CRFILE,
                 .blend_flow = rs.BLEND_FLOW,
                 .flow_units = rs.FLOW_UNITS,
                 .run_title = rs.RUN_TITLE,
                 .report_format = rs.PRNT,
                 .cfg_unit = rs.LUN_CFG,
                 .out_unit = kUnit6,
                 .history_unit = rs.NH,
                 .status_before = info,
                 .name_lists = rs.name_lists,
                 .rules = &rs.RULES,
                 .observer = observer};
  const ConfigStatus status = RTX_ASSAYINI(a);
  rs.IERROR = status.errors;
  return status.failed ? kFailed : info;
}

std::string_view registry_basis(Basis basis) {
  switch (basis) {
    case Basis::volume:
      return "VOL";
    case Basis::mole:
      return "MOL";
    default:  // mass; the rules give no other
      break;
  }
  return "WGT";
}

// The configured bases go into the property registry, where the blend
// takes every basis; the indices stay in the run storage. A run without
// rules lists none.
void apply_blend_rules(RunStorage& rs) {
  if (!rs.RULES.any()) return;
  for (Int j = 4; j <= rs.NPROP; ++j) {
    const PropertyRule& rule = rs.RULES.of[static_cast<std::size_t>(j - 1)];
    if (rule.basis) rs.store.registry.set_basis(store::Prop(j), registry_basis(*rule.basis));
  }
  driver::write_blend_rules(rs);
}

void set_report_switches(RunStorage& rs) {
  rs.DEBUG_ON = rs.PRNT.first(4) == "DEBU";
  rs.FULL = rs.DEBUG_ON || rs.PRNT.first(4) == "FULL";
}

}  // namespace driver

namespace {

// ---- the property store ----

// Puts value_of(i) for every component i into property prop of every
// crude slot, the blend slot included.
template <typename ValueOf>
void seed_property(const RunStorage& rs, const store::Pin& pin, store::Prop prop,
                   ValueOf value_of) {
  for (Int slot = 1; slot <= kBlendSlot; ++slot) {
    const store::Row row = pin.row(store::Slot(slot), prop);
    for (Int i = 1; i <= rs.NCOMP; ++i) row.put(store::Comp(rs.COMP_ID[i - 1]), value_of(i));
  }
}

void seed_store(RunStorage& rs) {
  const store::Pin pin(rs.store.values);
  const std::span<const Int> ids = std::span<const Int>(rs.COMP_ID).first(rs.NCOMP);
  const store::Prop vpct = store::standard_property(rs.store.registry, "VPCT");
  seed_property(rs, pin, vpct, [](Int) { return 0.0; });

  const store::Prop spgr = store::standard_property(rs.store.registry, "SPGR");
  RTX_GETSG(rs.NCOMP, ids, rs.SGPLEX, rs.ISTAT);
  RTX_GETSG(rs.NCOMP, ids, rs.SGNEW, rs.ISTAT);
  if (rs.DEBUG_ON) driver::write_plex_table(rs, rs.SGPLEX);
  seed_property(rs, pin, spgr, [&rs](Int i) { return rs.SGPLEX[i - 1]; });

  const store::Prop molw = store::standard_property(rs.store.registry, "MOLW");
  RTX_GETMW(rs.NCOMP, ids, rs.MWPLEX, rs.ISTAT);
  RTX_GETMW(rs.NCOMP, ids, rs.MWNEW, rs.ISTAT);
  if (rs.DEBUG_ON) driver::write_plex_table(rs, rs.MWPLEX);
  seed_property(rs, pin, molw, [&rs](Int i) { return rs.MWPLEX[i - 1]; });
}

// ---- the assays ----

}  // namespace

namespace driver {

Int read_assay(RunStorage& rs, Int k, ReadObserver* observer) {
  std::array<FixedText<20>, 5> names;
  AssayReadArgs a{
      .file = driver::crude_file_of(rs, k),
      .slot = k,
      .components = std::span<const CompId>(rs.COMPNAME).first(static_cast<std::size_t>(rs.NCOMP)),
      .report_format = rs.PRNT,
      .out_unit = kUnit6,
      .history_unit = rs.NH,
      .names = names,
      .store = rs.store,
      .state = rs.readers,
      .observer = observer};
  const AssayStatus status = same_text(rs.ASSAYFMT, "PRJ") ? RTX_ASSAYSEC(a) : RTX_ASSAYTBL(a);
  if (status == AssayStatus::read) return 0;
  // A failure of any reader of the run is kept here so that it ends the
  // run at the blend all the same.
  rs.reader_failed = true;
  return kFailed;
}

}  // namespace driver

namespace {

// The status after the readers and the summaries: that of the last reader,
// or -1 when the summary of its entry missed a value; the status of the
// run so far when no entry is active.
Int read_and_summarise_entries(RunStorage& rs, Int info) {
  driver::write_history_head();
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (rs.DEBUG_ON) driver::write_entry_lines(rs, k);
    if (!(rs.CRFLOW[k - 1] > 0.0)) continue;
    info = driver::read_assay(rs, k, nullptr);
    const store::Pin pin(rs.store.values);
    const driver::EntrySummary e = driver::summarise_entry(rs, pin, k);
    if (!e.complete) info = kFailed;
    driver::write_history_row(k, rs.CRFLOW[k - 1], e.sum_v, e.sg, e.api,
                              driver::crude_name_of(rs, k));
  }
  driver::write_history_foot();
  return info;
}

// ---- the blend and the host update ----

// Blends every component; false (after the failure box) when a value the
// blend needs was never stored, an assay reader failed or the status of the
// run is negative.
bool blend_all(RunStorage& rs, Int info) {
  const StageTimer timer(Stage::blend);
  const store::Pin pin(rs.store.values);
  rs.outside_domain.fill(0);
  if (!driver::blend_is_order_free(rs, info) && !driver::replay_blend_gets(rs, info)) {
    driver::write_blend_failure_box(rs.NH, kFailed);
    return false;
  }
  driver::blend_all_components(rs, pin);
  return true;
}

// A value the store cannot give leaves the fraction as it was, after the
// failed GET's block; false when some value was not given.
bool collect_volume_fractions(RunStorage& rs) {
  bool complete = true;
  const store::Prop vpct = store::standard_property(rs.store.registry, "VPCT");
  for (Int i = 1; i <= rs.NCOMP; ++i) {
    if (const std::optional<Real> v = get_or_report(rs.store.values, store::kBlendSlot,
                                                    store::Comp(rs.COMP_ID[i - 1]), vpct)) {
      rs.VOLFR[i - 1] = *v;
    } else {
      complete = false;
    }
  }
  return complete;
}

void update_host(RunStorage& rs) {
  const auto n = static_cast<std::size_t>(rs.NCOMP);
  const std::span<const CompId> names = std::span<const CompId>(rs.COMPNAME).first(n);
  {
    const StageTimer timer(Stage::update_report);
    // The update takes every blended value from the store: found through
    // one position of the host's store, not the host's answer each time.
    const store::Pin pin(rs.store.values);
    update::update_host_from_blend(
        {.store = rs.store,
         .blend_slot = store::kBlendSlot,
         .components = names,
         .properties =
             std::span<const FixedText<20>>(rs.PROPNAME).first(static_cast<std::size_t>(rs.NPROP)),
         .block = rs.BLEND_BLOCK,
         .stream = rs.BLEND_STREAM,
         .debug = rs.DEBUG_ON,
         .full_report = rs.FULL});
  }
  const StageTimer timer(Stage::script);
  rs.ISTAT = update::write_script({.components = names,
                                   .volume_fractions = std::span<const Real>(rs.VOLFR).first(n),
                                   .specific_gravities = std::span<const Real>(rs.SGNEW).first(n),
                                   .molecular_weights = std::span<const Real>(rs.MWNEW).first(n),
                                   .total_flow = rs.BLEND_FLOW,
                                   .flow_units = rs.FLOW_UNITS,
                                   .block = rs.BLEND_BLOCK,
                                   .stream = rs.BLEND_STREAM,
                                   .composition_basis = rs.COMP_BASIS});
}

// Steps from the configuration on. The configuration unit stays reserved
// until the configuration has been read, so that no one else is handed the
// number while the configuration files are open on it.
// Returns how the run ends, from the status so far.
RunEnd run_from_configuration(RunStorage& rs, host::UnitNumber& cfg_unit, Int info) {
  {
    const StageTimer timer(Stage::configuration);
    info = driver::read_configuration(rs, info, nullptr);
  }
  cfg_unit.give_back();
  driver::set_report_switches(rs);
  if (rs.DEBUG_ON) driver::write_config_diagnostics(rs);
  if (rs.IERROR > 0 || info < 0) {
    driver::write_config_failure_box(rs.NH, rs.IERROR, kFailed);
    return {RunOutcome::configuration_failure, kFailed};
  }
  driver::apply_blend_rules(rs);
  rs.store.values.create();
  seed_store(rs);
  if (rs.DEBUG_ON) driver::write_read_banner();
  {
    const StageTimer timer(Stage::readers);
    info = read_and_summarise_entries(rs, info);
  }
  if (!blend_all(rs, info)) {
    rs.store.values.release();
    return {RunOutcome::blend_failure, kFailed};
  }
  driver::write_outside_domain(rs);
  if (rs.DEBUG_ON) {
    const store::Pin pin(rs.store.values);
    const StageTimer timer(Stage::blend_tables);
    if (!driver::write_blend_tables(rs, pin)) info = kFailed;
  }
  if (!collect_volume_fractions(rs)) info = kFailed;
  update_host(rs);
  rs.store.values.release();
  // The host holds the blend and the script is written: the run completed,
  // whatever status a lookup after the blend left.
  return {RunOutcome::completed, info};
}

}  // namespace

driver::RunEnd RTX_ASSAYRTI(RunStorage& rs) {
  constexpr Int kInfoAtCall = 10;
  rs.IERROR = 0;
  rs.reader_failed = false;
  rs.NCOMP = RTX_PLEXPAR("NCC");
  rs.NH = RTX_PLEXPAR("NH");
  rs.NPROP = RTX_PLEXPAR("NPROP") + 3;
  if (!driver::counts_fit(rs)) return {RunOutcome::beyond_limits, kFailed};
  driver::read_component_list(rs);
  driver::read_property_list(rs);
  driver::write_property_listing(rs);
  driver::register_properties(rs);

  host::UnitNumber cfg_unit;
  rs.LUN_CFG = cfg_unit.number();
  if (!driver::a_config_file_exists(rs)) return {RunOutcome::no_configuration, kInfoAtCall};
  return run_from_configuration(rs, cfg_unit, kInfoAtCall);
}

}  // namespace rtx
