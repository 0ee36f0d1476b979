#include "driver/assayrti.h"

#include "assay/assay_readers.h"
#include "assay/custpinf.h"
#include "assay/custpval.h"
#include "config/assayini.h"
#include "driver/blend.h"
#include "driver/blend_tables.h"
#include "driver/driver_reports.h"
#include "driver/failure_boxes.h"
#include "driver/history_table.h"
#include "driver/run_steps.h"
#include "driver/run_storage.h"
#include "host/host.h"
#include "host/plex_access.h"
#include "update/update.h"

namespace rtx {

namespace {

using driver::RunStorage;

constexpr Int UNIT6 = 6;

}  // namespace

namespace driver {

// ---- the plex ----

// Refuses a plex that the run storage cannot hold, before anything is
// read into it: the box is all the run writes.
bool counts_fit(const RunStorage& rs, Int& INFO) {
  if (rs.NCOMP < 0 || rs.NCOMP > MAX_COMPS) {
    INFO = -1;
    driver::write_component_limit_box(rs.NH, rs.NCOMP, INFO);
    return false;
  }
  if (rs.NPROP < 3 || rs.NPROP > MAX_PROPS) {
    INFO = -1;
    driver::write_property_limit_box(rs.NH, rs.NPROP, INFO);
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
  Int index = 0;
  RTX_CUSTPINF(index, "setup", "xxxx", rs.ISTAT);
  for (Int j = 4; j <= rs.NPROP; ++j) {
    RTX_CUSTPINF(j, "setprop", rs.PROPNAME[j - 1].view(), rs.ISTAT);
    RTX_CUSTPINF(j, "setbasis", "WGT", rs.ISTAT);
  }
}

// ---- the configuration ----

bool a_config_file_exists(RunStorage& rs) {
  rs.CFGFILE = "assaycfg.ini";
  rs.BLENDFILE = "blendcfg.ini";
  const bool cfg = host::exists(rs.LUN_CFG, rs.CFGFILE, rs.IERROR);
  const bool blend = host::exists(rs.LUN_CFG, rs.BLENDFILE, rs.IERROR);
  return cfg || blend;
}

void read_configuration(RunStorage& rs, Int& INFO, ReadObserver* observer) {
  AssayIniArgs a{rs.CFGFILE,    rs.BLENDFILE,  rs.ASSAYFMT,   rs.BLEND_BLOCK, rs.BLEND_STREAM,
                 rs.COMP_BASIS, MAX_CRUDS,     MAX_BLEND,     rs.FLOWVAR,     rs.CRNAME,
                 MAX_COMPS,     rs.NCOMP,      rs.COMP_ID,    rs.COMPNAME,    MAX_PROPS,
                 rs.NPROP,      rs.PROP_ID,    rs.PROPNAME,   rs.CRINDX,      rs.CRFLOW,
                 rs.CRFILE,     rs.BLEND_FLOW, rs.FLOW_UNITS, rs.RUN_TITLE,   rs.PRNT,
                 rs.LUN_CFG,    UNIT6,         rs.NH,         INFO,           rs.IERROR};
  a.observer = observer;
  RTX_ASSAYINI(a);
}

void set_report_switches(RunStorage& rs) {
  rs.DEBUG = rs.PRNT.first(4) == "DEBU";
  rs.FULL = rs.DEBUG || rs.PRNT.first(4) == "FULL";
}

}  // namespace driver

namespace {

// ---- the property store ----

Int property_index(std::string_view name, Int& ISTAT) {
  Int index = 0;
  RTX_CUSTPINF(index, "PROPINDX", name, ISTAT);
  return index;
}

// Puts value_of(i) for every component i into property prop of every
// crude slot, the blend slot included.
template <typename ValueOf>
void seed_property(const RunStorage& rs, Int prop, ValueOf value_of, Int& INFO) {
  for (Int slot = 1; slot <= BLEND_SLOT; ++slot) {
    for (Int i = 1; i <= rs.NCOMP; ++i) {
      Real value = value_of(i);
      RTX_CUSTPVAL("PUT", slot, rs.COMP_ID[i - 1], prop, value, INFO);
    }
  }
}

void seed_store(RunStorage& rs, Int& INFO) {
  const ValueStorePin pin;  // seeding allocates nothing
  const std::span<const Int> ids = std::span<const Int>(rs.COMP_ID).first(rs.NCOMP);
  const Int vpct = property_index("VPCT", rs.ISTAT);
  seed_property(
      rs, vpct, [](Int) { return 0.0; }, INFO);

  const Int spgr = property_index("SPGR", rs.ISTAT);
  RTX_GETSG(rs.NCOMP, ids, rs.SGPLEX, rs.ISTAT);
  RTX_GETSG(rs.NCOMP, ids, rs.SGNEW, rs.ISTAT);
  if (rs.DEBUG) driver::write_plex_table(rs, rs.SGPLEX);
  seed_property(
      rs, spgr, [&rs](Int i) { return rs.SGPLEX[i - 1]; }, INFO);

  const Int molw = property_index("MOLW", rs.ISTAT);
  RTX_GETMW(rs.NCOMP, ids, rs.MWPLEX, rs.ISTAT);
  RTX_GETMW(rs.NCOMP, ids, rs.MWNEW, rs.ISTAT);
  if (rs.DEBUG) driver::write_plex_table(rs, rs.MWPLEX);
  seed_property(
      rs, molw, [&rs](Int i) { return rs.MWPLEX[i - 1]; }, INFO);
}

void release_store(Int& INFO) {
  Real unused = 0.0;
  RTX_CUSTPVAL("FIN", 1, 1, 1, unused, INFO);
}

// ---- the assays ----

}  // namespace

namespace driver {

void read_assay(RunStorage& rs, Int k, Int& INFO, ReadObserver* observer) {
  std::array<FixedText<20>, 5> names;
  AssayReadArgs a{driver::crude_file_of(rs, k),
                  k,
                  rs.NCOMP,
                  std::span<const CompId>(rs.COMPNAME).first(static_cast<std::size_t>(rs.NCOMP)),
                  rs.PRNT,
                  rs.DEBUG,
                  UNIT6,
                  rs.NH,
                  20,
                  INFO,
                  names};
  a.observer = observer;
  if (same_text(rs.ASSAYFMT, "PRJ")) {
    RTX_ASSAYSEC(a);
  } else {
    RTX_ASSAYTBL(a);
  }
  // Each reader starts by clearing INFO; a failure of any reader of the
  // run is kept here so that it ends the run at the blend all the same.
  if (INFO < 0) rs.reader_failed = true;
}

}  // namespace driver

namespace {

void read_and_summarise_entries(RunStorage& rs, Int& INFO) {
  driver::write_history_head();
  for (Int k = 1; k <= MAX_BLEND; ++k) {
    if (rs.DEBUG) driver::write_entry_lines(rs, k);
    if (!(rs.CRFLOW[k - 1] > 0.0)) continue;
    driver::read_assay(rs, k, INFO, nullptr);
    const ValueStorePin pin;  // the summary allocates nothing
    const driver::EntrySummary e = driver::summarise_entry(rs, k, INFO);
    driver::write_history_row(k, rs.CRFLOW[k - 1], e.sum_v, e.sg, e.api,
                              driver::crude_name_of(rs, k));
  }
  driver::write_history_foot();
}

// ---- the blend and the host update ----

// Blends every component; false (after the failure box) when a value the
// blend needs was never stored or an assay reader failed.
bool blend_all(RunStorage& rs, Int& INFO) {
  // The blend allocates nothing, so the store stays where it is.
  const ValueStorePin pin;
  if (driver::blend_is_order_free(rs, INFO)) {
    driver::blend_all_components(rs, INFO);
    return true;
  }
  for (Int c = 1; c <= rs.NCOMP; ++c) {
    driver::blend_component(rs, c, INFO);
    if (INFO < 0 || rs.reader_failed) {
      INFO = -1;
      driver::write_blend_failure_box(rs.NH, INFO);
      return false;
    }
  }
  return true;
}

void collect_volume_fractions(RunStorage& rs, Int& INFO) {
  const Int vpct = property_index("VPCT", rs.ISTAT);
  for (Int i = 1; i <= rs.NCOMP; ++i) {
    RTX_CUSTPVAL("GET", BLEND_SLOT, rs.COMP_ID[i - 1], vpct, rs.VOLFR[i - 1], INFO);
  }
}

void update_host(RunStorage& rs) {
  const auto n = static_cast<std::size_t>(rs.NCOMP);
  const std::span<const CompId> names = std::span<const CompId>(rs.COMPNAME).first(n);
  RTX_PPUPDATE(
      BLEND_SLOT, rs.NCOMP, rs.NPROP, names,
      std::span<const FixedText<20>>(rs.PROPNAME).first(static_cast<std::size_t>(rs.NPROP)),
      rs.BLEND_BLOCK, rs.BLEND_STREAM, rs.DEBUG, rs.FULL);
  RTX_MKSCRIPT(rs.NCOMP, rs.BLEND_FLOW, rs.FLOW_UNITS, names, rs.BLEND_BLOCK, rs.BLEND_STREAM,
               rs.COMP_BASIS, std::span<const Real>(rs.VOLFR).first(n),
               std::span<const Real>(rs.SGNEW).first(n), std::span<const Real>(rs.MWNEW).first(n),
               rs.ISTAT);
}

// Steps from the configuration on. The configuration unit stays reserved
// until the configuration has been read, so that no one else is handed the
// number while the configuration files are open on it.
void run_from_configuration(RunStorage& rs, Int& INFO) {
  driver::read_configuration(rs, INFO, nullptr);
  host::lun_free(rs.LUN_CFG);
  driver::set_report_switches(rs);
  if (rs.DEBUG) driver::write_config_diagnostics(rs);
  if (rs.IERROR > 0 || INFO < 0) {
    INFO = -1;
    driver::write_config_failure_box(rs.NH, rs.IERROR, INFO);
    return;
  }
  Real unused = 0.0;
  RTX_CUSTPVAL("INI", 1, 1, 1, unused, INFO);
  seed_store(rs, INFO);
  if (rs.DEBUG) driver::write_read_banner();
  read_and_summarise_entries(rs, INFO);
  if (!blend_all(rs, INFO)) {
    release_store(INFO);
    return;
  }
  if (rs.DEBUG) {
    const ValueStorePin pin;  // the tables allocate nothing
    driver::write_blend_tables(rs, INFO);
  }
  collect_volume_fractions(rs, INFO);
  update_host(rs);
  release_store(INFO);
}

}  // namespace

void RTX_ASSAYRTI(Int& INFO) {
  RunStorage& rs = driver::run_storage();
  rs.IERROR = 0;
  rs.reader_failed = false;
  rs.NCOMP = RTX_PLEXPAR("NCC");
  rs.NH = RTX_PLEXPAR("NH");
  rs.NPROP = RTX_PLEXPAR("NPROP") + 3;
  if (!driver::counts_fit(rs, INFO)) return;
  driver::read_component_list(rs);
  driver::read_property_list(rs);
  driver::write_property_listing(rs);
  driver::register_properties(rs);

  rs.LUN_CFG = host::lun_get();
  if (!driver::a_config_file_exists(rs)) {
    host::lun_free(rs.LUN_CFG);
    return;
  }
  run_from_configuration(rs, INFO);
}

}  // namespace rtx
