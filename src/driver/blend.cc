#include "driver/blend.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "assay/custpval.h"
#include "assay/property_store.h"
#include "common/blend_index.h"
#include "common/blend_kernel.h"
#include "common/cpu.h"
#include "common/gravity.h"
#include "driver/driver_reports.h"

namespace rtx::driver {

namespace {

using store::Basis;

bool is_active(const RunStorage& rs, Int k) {
  return rs.crude_flow[k - 1] > 0.0;
}

// The value a GET leaves in a variable that held the missing-value mark.
Real or_missing(std::optional<Real> v) {
  return v.value_or(kMissingValue);
}

// The weights of component comp, each value taken by fetch(slot, comp,
// prop) in the order of the blend's GETs.
template <typename Fetch>
blend::ComponentWeights gather_weights(const RunStorage& rs, store::Comp comp, Fetch fetch) {
  const store::Prop vpct = store::standard_property(rs.store.registry, "VPCT");
  const store::Prop spgr = store::standard_property(rs.store.registry, "SPGR");
  const store::Prop molw = store::standard_property(rs.store.registry, "MOLW");
  blend::ComponentWeights w;
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (!is_active(rs, k)) continue;
    const store::Slot slot(k);
    const Real v = fetch(slot, comp, vpct);
    const Real s = fetch(slot, comp, spgr);
    const Real m = fetch(slot, comp, molw);
    w.add_entry(rs.crude_flow[k - 1], v, s, m);
  }
  return w;
}

// A GET's answer (with the block of one that fails), taken from the values
// of the row when the row gives values.
std::optional<Real> value_or_get(const RunStorage& rs, store::Values row, store::Slot s,
                                 store::Comp c, store::Prop p) {
  if (row && c.valid()) return row[c.n - 1];
  return get_or_report(rs.store.values, s, c, p);
}

// A GET that writes nothing when it fails.
auto silent_fetch(const RunStorage& rs) {
  return [&values = rs.store.values](store::Slot s, store::Comp c, store::Prop p) {
    return or_missing(values.get(s, c, p));
  };
}

void count_outside(RunStorage& rs, store::Prop prop, Int outside) {
  if (outside > 0 && prop.n >= 1 && prop.n <= kMaxProps) rs.outside_domain[prop.n - 1] += outside;
}

// ---- all components at once ----

// The run's components by position j (run component j + 1, store component
// component_ids[j]), and how to read their values from a row of the store.
class Positions {
 public:
  explicit Positions(const RunStorage& rs)
      : n_(rs.component_count), id_(rs.component_ids.data()), in_order_(true) {
    for (Int j = 0; j < n_; ++j) in_order_ = in_order_ && id_[j] == j + 1;
  }
  Int count() const { return n_; }
  Int id(Int j) const { return id_[j]; }
  // Whether values() gathers (else it hands out the rows themselves).
  bool gathers() const { return !(in_order_ && cpu::kFastPaths); }

  // The positions' values in a row (none when the row gives none): the
  // row itself when the positions are components 1..n in turn, else the
  // values gathered into buf (room for count() of them).
  store::Values values(const store::Row& row, Real* buf) const {
    const store::Values all = row.values();
    if (!all || (in_order_ && cpu::kFastPaths)) return all;
    for (Int j = 0; j < n_; ++j) {
      const store::Comp c(id_[j]);
      buf[j] = c.valid() ? all[c.n - 1] : kMissingValue;
    }
    return store::Values(buf, n_);
  }

 private:
  Int n_;
  const Int* id_;
  bool in_order_;
};

// The run's active entries, in order.
std::vector<Int> active_entries(const RunStorage& rs) {
  std::vector<Int> entries;
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (is_active(rs, k)) entries.push_back(k);
  }
  return entries;
}

blend::Weights blend_weights(const RunStorage& rs, const store::Pin& pin, const Positions& pos,
                             const std::vector<Int>& entries) {
  const store::Prop vpct = store::standard_property(rs.store.registry, "VPCT");
  const store::Prop spgr = store::standard_property(rs.store.registry, "SPGR");
  const store::Prop molw = store::standard_property(rs.store.registry, "MOLW");
  blend::Weights w(pos.count());
  w.reserve(static_cast<Int>(entries.size()));
  std::vector<Real> buf(3 * static_cast<std::size_t>(pos.count()));
  Real* const v = buf.data();
  Real* const s = v + pos.count();
  Real* const m = s + pos.count();
  for (const Int k : entries) {
    const store::Slot slot(k);
    w.add_entry(rs.crude_flow[k - 1], pos.values(pin.row(slot, vpct), v),
                pos.values(pin.row(slot, spgr), s), pos.values(pin.row(slot, molw), m));
  }
  return w;
}

// One property's rows of every active entry, and the one the blend reads
// after them (the next property's row of the first entry; none after the
// last property). Components out of the store's order are gathered into
// bufs, one part per entry.
struct PropertyRows {
  std::vector<store::Values> rows;
  store::Values after;
};

void rows_of(const RunStorage& rs, const store::Pin& pin, const Positions& pos,
             const std::vector<Int>& entries, store::Prop prop, std::vector<Real>& bufs,
             PropertyRows& out) {
  const auto un = static_cast<std::size_t>(pos.count());
  out.rows.clear();
  for (std::size_t a = 0; a < entries.size(); ++a)
    out.rows.push_back(pos.values(pin.row(store::Slot(entries[a]), prop), bufs.data() + a * un));
  out.after = entries.empty() || prop.n >= rs.property_count
                  ? store::Values()
                  : pin.row(store::Slot(entries[0]), store::Prop(prop.n + 1)).values();
}

// Stores the blended values of property prop (one per position, for the
// components that have volume); SPGR and MOLW also become blend_sg and blend_mw.
void store_blended(RunStorage& rs, const store::Pin& pin, const Positions& pos,
                   const blend::Weights& w, store::Prop prop, const std::vector<Real>& value) {
  const store::Row out = pin.row(store::kBlendSlot, prop);
  const FixedText<20>& name = rs.store.registry.name(prop);
  const bool sg = prop.n <= 3 && name.first(4) == "SPGR";
  const bool mw = prop.n <= 3 && name.first(4) == "MOLW";
  for (Int j = 0; j < pos.count(); ++j) {
    if (!w.blended(j)) continue;
    out.put(store::Comp(pos.id(j)), value[j]);
    if (sg) rs.blend_sg[j] = value[j];
    if (mw) rs.blend_mw[j] = value[j];
  }
}

}  // namespace

EntrySummary summarise_entry(const RunStorage& rs, const store::Pin& pin, Int k) {
  const store::Prop vpct = store::standard_property(rs.store.registry, "VPCT");
  const store::Prop spgr = store::standard_property(rs.store.registry, "SPGR");
  const store::Slot slot(k);
  const store::Values vpct_row = pin.row(slot, vpct).values();
  const store::Values spgr_row = pin.row(slot, spgr).values();
  EntrySummary e;
  Real sum_vs = 0.0;
  for (Int c = 1; c <= rs.component_count; ++c) {
    const store::Comp comp(rs.component_ids[c - 1]);
    const std::optional<Real> v = value_or_get(rs, vpct_row, slot, comp, vpct);
    const std::optional<Real> s = value_or_get(rs, spgr_row, slot, comp, spgr);
    if (!v || !s) e.complete = false;
    e.sum_v += or_missing(v);
    sum_vs += or_missing(v) * or_missing(s);
    if (rs.debug)
      write_component_line(rs.history_unit, rs.component_names[c - 1], or_missing(v), or_missing(s),
                           e.sum_v, sum_vs);
  }
  e.sg = e.sum_v > 0.001 ? sum_vs / e.sum_v : sum_vs;
  e.api = api_of_sg(e.sg);
  return e;
}

bool blend_is_order_free(const RunStorage& rs, RunStatus status) {
  if (status == RunStatus::failed) return false;
  for (Int p = 1; p <= rs.property_count; ++p) {
    if (!rs.store.values.stored(store::Prop(p))) return false;
  }
  return true;
}

bool replay_blend_gets(const RunStorage& rs, RunStatus status) {
  bool failed = status == RunStatus::failed;
  const auto reporting_fetch = [&failed, &rs](store::Slot s, store::Comp c, store::Prop p) {
    const std::optional<Real> v = get_or_report(rs.store.values, s, c, p);
    if (!v) failed = true;
    return or_missing(v);
  };
  for (Int c = 1; c <= rs.component_count; ++c) {
    const store::Comp comp(rs.component_ids[c - 1]);
    const blend::ComponentWeights w = gather_weights(rs, comp, reporting_fetch);
    if (w.blended()) {
      for (Int p = 1; p <= rs.property_count; ++p) {
        for (Int k = 1; k <= kMaxBlend; ++k) {
          if (is_active(rs, k)) reporting_fetch(store::Slot(k), comp, store::Prop(p));
        }
      }
    }
    if (failed) return false;
  }
  return true;
}

Real blend_one(const RunStorage& rs, store::Comp comp, store::Prop prop, Int& outside) {
  const auto fetch = silent_fetch(rs);
  const blend::ComponentWeights w = gather_weights(rs, comp, fetch);
  std::vector<Real> x;
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (is_active(rs, k)) x.push_back(fetch(store::Slot(k), comp, prop));
  }
  const blend::ComponentBlend b = blend::blend_component(
      rs.store.registry.basis(prop), rs.blend_rules.index_of_property(prop.n), w, x);
  outside += b.outside;
  return b.value;
}

void blend_all_components(RunStorage& rs, const store::Pin& pin) {
  const Positions pos(rs);
  const std::vector<Int> entries = active_entries(rs);
  const blend::Weights w = blend_weights(rs, pin, pos, entries);
  std::vector<Real> bufs(pos.gathers() ? entries.size() * static_cast<std::size_t>(pos.count())
                                       : 0);
  std::vector<Real> value(static_cast<std::size_t>(pos.count()));
  PropertyRows rows;
  for (Int p = 1; p <= rs.property_count; ++p) {
    const store::Prop prop(p);
    rows_of(rs, pin, pos, entries, prop, bufs, rows);
    const Int outside =
        blend::blend_property(w, rs.store.registry.basis(prop), rs.blend_rules.index_of_property(p),
                              rows.rows, rows.after, value.data());
    count_outside(rs, prop, outside);
    store_blended(rs, pin, pos, w, prop, value);
  }
}

}  // namespace rtx::driver
