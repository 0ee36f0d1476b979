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

}  // namespace

namespace driver {

// ---- the plex ----

// Refuses a plex that the run storage cannot hold, before anything is
// read into it: the box is all the run writes.
bool counts_fit(const RunStorage& rs) {
  if (rs.component_count < 0 || rs.component_count > kMaxComps) {
    driver::write_component_limit_box(rs.history_unit, rs.component_count);
    return false;
  }
  if (rs.property_count < 3 || rs.property_count > kMaxProps) {
    driver::write_property_limit_box(rs.history_unit, rs.property_count);
    return false;
  }
  return true;
}

// The plex reads below take a status word for the host's sake; the run
// looks at none of them: a plex that cannot give its lists fails the run
// later, where a value is missing.
namespace {

// The first n places of ids numbered 1..n, as the plex reads take them.
std::span<const Int> numbered(std::span<Int> ids, Int n) {
  const std::span<Int> first = ids.first(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<Int>(i + 1);
  return first;
}

}  // namespace

void read_component_list(RunStorage& rs) {
  Int unused = 0;
  RTX_GETCID(rs.component_count, numbered(rs.component_ids, rs.component_count), rs.component_names,
             unused);
}

void read_property_list(RunStorage& rs) {
  Int unused = 0;
  RTX_PROPLIST(rs.property_count, numbered(rs.property_ids, rs.property_count), rs.property_names,
               unused);
}

void register_properties(RunStorage& rs) {
  store::Registry& r = rs.store.registry;
  r.setup();
  for (Int j = 4; j <= rs.property_count; ++j) {
    r.set_name(store::Prop(j), rs.property_names[j - 1].view());
    r.set_basis(store::Prop(j), "WGT");
  }
}

// ---- the configuration ----

bool a_config_file_exists(RunStorage& rs) {
  rs.config_file = "assaycfg.ini";
  rs.blend_file = "blendcfg.ini";
  Int status = 0;  // the inquiry's; an inquiry that fails finds no file
  const bool cfg = host::exists(rs.config_unit, rs.config_file, status);
  const bool blend = host::exists(rs.config_unit, rs.blend_file, status);
  return cfg || blend;
}

ConfigStatus read_configuration(RunStorage& rs, ReadObserver* observer) {
  AssayIniArgs a{.cfg_file = rs.config_file,
                 .blend_file = rs.blend_file,
                 .assay_format = rs.assay_format,
                 .blend_block = rs.blend_block,
                 .blend_stream = rs.blend_stream,
                 .comp_basis = rs.composition_basis,
                 .max_cruds = kMaxCruds,
                 .max_blend = kMaxBlend,
                 .flow_variable = rs.flow_variables,
                 .crude_name = rs.crude_names,
                 .prop_count = rs.property_count,
                 .prop_names = rs.property_names,
                 .crude_index = rs.crude_index,
                 .crude_flow = rs.crude_flow,
                 .crude_file = rs.crude_files,
                 .blend_flow = rs.blend_flow,
                 .flow_units = rs.flow_units,
                 .run_title = rs.run_title,
                 .report_format = rs.report_format,
                 .cfg_unit = rs.config_unit,
                 .out_unit = kUnit6,
                 .history_unit = rs.history_unit,
                 .status_before = RunStatus::at_call,
                 .name_lists = rs.name_lists,
                 .rules = &rs.blend_rules,
                 .observer = observer};
  return RTX_ASSAYINI(a);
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
  if (!rs.blend_rules.any()) return;
  for (Int j = 4; j <= rs.property_count; ++j) {
    const PropertyRule& rule = rs.blend_rules.of[static_cast<std::size_t>(j - 1)];
    if (rule.basis) rs.store.registry.set_basis(store::Prop(j), registry_basis(*rule.basis));
  }
  driver::write_blend_rules(rs);
}

void set_report_switches(RunStorage& rs) {
  rs.debug = rs.report_format.first(4) == "DEBU";
  rs.full_report = rs.debug || rs.report_format.first(4) == "FULL";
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
    for (Int i = 1; i <= rs.component_count; ++i)
      row.put(store::Comp(rs.component_ids[i - 1]), value_of(i));
  }
}

void seed_store(RunStorage& rs) {
  const store::Pin pin(rs.store.values);
  const std::span<const Int> ids = std::span<const Int>(rs.component_ids).first(rs.component_count);
  const store::Prop vpct = store::standard_property(rs.store.registry, "VPCT");
  seed_property(rs, pin, vpct, [](Int) { return 0.0; });

  const store::Prop spgr = store::standard_property(rs.store.registry, "SPGR");
  Int unused = 0;  // the plex reads' status word, as above
  RTX_GETSG(rs.component_count, ids, rs.plex_sg, unused);
  RTX_GETSG(rs.component_count, ids, rs.blend_sg, unused);
  if (rs.debug) driver::write_plex_table(rs, rs.plex_sg);
  seed_property(rs, pin, spgr, [&rs](Int i) { return rs.plex_sg[i - 1]; });

  const store::Prop molw = store::standard_property(rs.store.registry, "MOLW");
  RTX_GETMW(rs.component_count, ids, rs.plex_mw, unused);
  RTX_GETMW(rs.component_count, ids, rs.blend_mw, unused);
  if (rs.debug) driver::write_plex_table(rs, rs.plex_mw);
  seed_property(rs, pin, molw, [&rs](Int i) { return rs.plex_mw[i - 1]; });
}

// ---- the assays ----

}  // namespace

namespace driver {

AssayStatus read_assay(RunStorage& rs, Int k, ReadObserver* observer) {
  AssayReadArgs a{.file = driver::crude_file_of(rs, k),
                  .slot = k,
                  .components = std::span<const CompId>(rs.component_names)
                                    .first(static_cast<std::size_t>(rs.component_count)),
                  .report_format = rs.report_format,
                  .out_unit = kUnit6,
                  .history_unit = rs.history_unit,
                  .store = rs.store,
                  .state = rs.readers,
                  .observer = observer};
  return same_text(rs.assay_format, "PRJ") ? RTX_ASSAYSEC(a) : RTX_ASSAYTBL(a);
}

}  // namespace driver

namespace {

// What the readers and the summaries leave: the status of the last active
// entry (its assay read, or failed when its reader failed or its summary
// missed a value; as at the call when no entry is active),
// and whether any reader of the run failed, which ends the run at the
// blend all the same.
struct EntriesRead {
  RunStatus status = RunStatus::at_call;
  bool reader_failed = false;
};

EntriesRead read_and_summarise_entries(RunStorage& rs) {
  RunStatus status = RunStatus::at_call;
  bool reader_failed = false;
  driver::write_history_head();
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (rs.debug) driver::write_entry_lines(rs, k);
    if (!(rs.crude_flow[k - 1] > 0.0)) continue;
    const AssayStatus read = driver::read_assay(rs, k, nullptr);
    if (read == AssayStatus::failed) reader_failed = true;
    const store::Pin pin(rs.store.values);
    const driver::EntrySummary e = driver::summarise_entry(rs, pin, k);
    status = read == AssayStatus::read && e.complete ? RunStatus::assay_read : RunStatus::failed;
    driver::write_history_row(k, rs.crude_flow[k - 1], e.sum_v, e.sg, e.api,
                              driver::crude_name_of(rs, k));
  }
  driver::write_history_foot();
  return {status, reader_failed};
}

// ---- the blend and the host update ----

// Blends every component; false (after the failure box) when a value the
// blend needs was never stored, an assay reader failed or the run has
// failed so far.
bool blend_all(RunStorage& rs, const EntriesRead& read) {
  const StageTimer timer(Stage::blend);
  const RunStatus status = read.reader_failed ? RunStatus::failed : read.status;
  const store::Pin pin(rs.store.values);
  rs.outside_domain.fill(0);
  if (!driver::blend_is_order_free(rs, status) && !driver::replay_blend_gets(rs, status)) {
    driver::write_blend_failure_box(rs.history_unit);
    return false;
  }
  driver::blend_all_components(rs, pin);
  return true;
}

// A value the store cannot give (a host that had no memory for the store,
// and no active entry for the blend to miss it) is written as the failed
// GET's block and counts as no volume, never as the previous run's
// fraction; false when some value was not given.
bool collect_volume_fractions(RunStorage& rs) {
  bool complete = true;
  const store::Prop vpct = store::standard_property(rs.store.registry, "VPCT");
  for (Int i = 1; i <= rs.component_count; ++i) {
    const std::optional<Real> v = get_or_report(rs.store.values, store::kBlendSlot,
                                                store::Comp(rs.component_ids[i - 1]), vpct);
    if (!v) complete = false;
    rs.volume_fractions[i - 1] = v.value_or(0.0);
  }
  return complete;
}

void update_host(RunStorage& rs) {
  const auto n = static_cast<std::size_t>(rs.component_count);
  const std::span<const CompId> names = std::span<const CompId>(rs.component_names).first(n);
  {
    const StageTimer timer(Stage::update_report);
    // The update takes every blended value from the store: found through
    // one position of the host's store, not the host's answer each time.
    const store::Pin pin(rs.store.values);
    update::update_host_from_blend(
        {.store = rs.store,
         .blend_slot = store::kBlendSlot,
         .components = names,
         .properties = std::span<const FixedText<20>>(rs.property_names)
                           .first(static_cast<std::size_t>(rs.property_count)),
         .block = rs.blend_block,
         .stream = rs.blend_stream,
         .debug = rs.debug,
         .full_report = rs.full_report});
  }
  const StageTimer timer(Stage::script);
  // The script's faults are reported on unit NH as they are found; the run
  // has completed all the same.
  update::write_script({.components = names,
                        .volume_fractions = std::span<const Real>(rs.volume_fractions).first(n),
                        .specific_gravities = std::span<const Real>(rs.blend_sg).first(n),
                        .molecular_weights = std::span<const Real>(rs.blend_mw).first(n),
                        .total_flow = rs.blend_flow,
                        .flow_units = rs.flow_units,
                        .block = rs.blend_block,
                        .stream = rs.blend_stream,
                        .composition_basis = rs.composition_basis});
}

// Steps from the configuration on. The configuration unit stays reserved
// until the configuration has been read, so that no one else is handed the
// number while the configuration files are open on it.
// Returns how the run ends.
RunEnd run_from_configuration(RunStorage& rs, host::UnitNumber& cfg_unit) {
  ConfigStatus config;
  {
    const StageTimer timer(Stage::configuration);
    config = driver::read_configuration(rs, nullptr);
  }
  cfg_unit.give_back();
  driver::set_report_switches(rs);
  if (rs.debug) driver::write_config_diagnostics(rs, config.errors);
  if (config.ends_run()) {
    driver::write_config_failure_box(rs.history_unit, config.errors);
    return {RunOutcome::configuration_failure, RunStatus::failed};
  }
  driver::apply_blend_rules(rs);
  rs.store.values.create();
  seed_store(rs);
  if (rs.debug) driver::write_read_banner();
  EntriesRead read;
  {
    const StageTimer timer(Stage::readers);
    read = read_and_summarise_entries(rs);
  }
  if (!blend_all(rs, read)) {
    rs.store.values.release();
    return {RunOutcome::blend_failure, RunStatus::failed};
  }
  RunStatus status = read.status;
  driver::write_outside_domain(rs);
  if (rs.debug) {
    const store::Pin pin(rs.store.values);
    const StageTimer timer(Stage::blend_tables);
    if (!driver::write_blend_tables(rs, pin)) status = RunStatus::failed;
  }
  if (!collect_volume_fractions(rs)) status = RunStatus::failed;
  update_host(rs);
  rs.store.values.release();
  // The host holds the blend and the script is written: the run completed,
  // whatever status a lookup after the blend left.
  return {RunOutcome::completed, status};
}

}  // namespace

driver::RunEnd RTX_ASSAYRTI(RunStorage& rs) {
  rs.component_count = RTX_PLEXPAR("NCC");
  rs.history_unit = RTX_PLEXPAR("NH");
  rs.property_count = RTX_PLEXPAR("NPROP") + 3;
  if (!driver::counts_fit(rs)) return {RunOutcome::beyond_limits, RunStatus::failed};
  driver::read_component_list(rs);
  driver::read_property_list(rs);
  driver::write_property_listing(rs);
  driver::register_properties(rs);

  host::UnitNumber cfg_unit;
  rs.config_unit = cfg_unit.number();
  if (!driver::a_config_file_exists(rs)) return {RunOutcome::no_configuration, RunStatus::at_call};
  return run_from_configuration(rs, cfg_unit);
}

}  // namespace rtx
