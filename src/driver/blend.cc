#include "driver/blend.h"

#include <algorithm>
#include <array>
#include <optional>

#include "assay/custpval.h"
#include "assay/property_store.h"
#include "driver/driver_reports.h"

namespace rtx::driver {

namespace {

// One of the standard properties, which every registry holds.
Int property_index(std::string_view name) {
  const std::optional<store::Prop> p = store::registry().find(name);
  return p ? p->n : 0;
}

// The stored value; a value never stored is the missing-value mark, after
// the failed GET's block, and makes INFO -1.
Real get_value(Int slot, Int comp, Int prop, Int& INFO) {
  if (const std::optional<Real> v =
          get_or_report(store::Slot(slot), store::Comp(comp), store::Prop(prop)))
    return *v;
  INFO = -1;
  return MISSING_VALUE;
}

void put_value(Int slot, Int comp, Int prop, Real value) {
  store::values().put(store::Slot(slot), store::Comp(comp), store::Prop(prop), value);
}

bool is_active(const RunStorage& rs, Int k) {
  return rs.CRFLOW[k - 1] > 0.0;
}

// What the blend needs of one component, per entry, and its sums.
struct ComponentWeights {
  std::array<Real, MAX_BLEND> v{};
  std::array<Real, MAX_BLEND> s{};
  std::array<Real, MAX_BLEND> m{};
  Real sum_flow = 0.0;
  Real sum_vol = 0.0;
  Real sum_mass = 0.0;
  Real sum_mol = 0.0;
};

ComponentWeights gather_weights(const RunStorage& rs, Int comp, Int& INFO) {
  const Int vpct = property_index("VPCT");
  const Int spgr = property_index("SPGR");
  const Int molw = property_index("MOLW");
  ComponentWeights w;
  for (Int k = 1; k <= MAX_BLEND; ++k) {
    if (!is_active(rs, k)) continue;
    const Real F = rs.CRFLOW[k - 1];
    w.v[k - 1] = get_value(k, comp, vpct, INFO);
    w.s[k - 1] = get_value(k, comp, spgr, INFO);
    w.m[k - 1] = get_value(k, comp, molw, INFO);
    w.sum_flow += F;
    const Real V = w.v[k - 1] * F;
    w.sum_vol += V;
    const Real M = V * w.s[k - 1];
    w.sum_mass += M;
    // The mole term waits until some entry has brought volume.
    if (w.sum_vol > 0.0) w.sum_mol += M / w.m[k - 1];
  }
  return w;
}

using store::Basis;

Basis basis_of(Int prop) {
  return store::registry().basis(store::Prop(prop));
}

// The share of entry k's value x in the blend, formed left to right.
Real term(Basis basis, Real x, Real F, const ComponentWeights& w, Int k) {
  const Real v = w.v[k - 1];
  const Real s = w.s[k - 1];
  const Real m = w.m[k - 1];
  switch (basis) {
    case Basis::volume:
      return x * F * v / w.sum_vol;
    case Basis::mass:
      return x * F * v * s / w.sum_mass;
    case Basis::mole:
      return x * F * v * s / m / w.sum_mol;
    case Basis::flow:
      return x * F / w.sum_flow;
    case Basis::none:
      break;
  }
  return 0.0;
}

// Components blended together by blend_all_components: the values of
// neighbouring components lie side by side in the store, eight to a cache
// line.
constexpr Int GROUP = 8;

Real blend_property(const RunStorage& rs, Int comp, Int prop, const ComponentWeights& w,
                    Int& INFO) {
  const Basis basis = basis_of(prop);
  Real val = 0.0;
  for (Int k = 1; k <= MAX_BLEND; ++k) {
    if (!is_active(rs, k)) continue;
    const Real x = get_value(k, comp, prop, INFO);
    if (x > MISSING_LIMIT && basis != Basis::none) val += term(basis, x, rs.CRFLOW[k - 1], w, k);
  }
  return val;
}

// The blended SPGR and MOLW also become the component's new SG and MW.
void keep_new_sg_mw(RunStorage& rs, Int c, Int prop, Real val) {
  if (prop > 3) return;
  const FixedText<20>& name = store::registry().name(store::Prop(prop));
  if (name.first(4) == "SPGR") rs.SGNEW[c - 1] = val;
  if (name.first(4) == "MOLW") rs.MWNEW[c - 1] = val;
}

// The words of property prop of the active entries for a group whose
// components run from first to last: one or two cache lines per entry, each
// in a page of its own, fetched while the property before is blended.
void prefetch_property(const RunStorage& rs, const store::Pin& pin, Int first, Int last, Int prop) {
  for (Int k = 1; k <= MAX_BLEND; ++k) {
    if (!is_active(rs, k)) continue;
    const store::Row row = pin.row(store::Slot(k), store::Prop(prop));
    row.prefetch(store::Comp(first));
    row.prefetch(store::Comp(last));
  }
}

// Components c0 .. c0 + n - 1 together: per property and entry, the GETs of
// all of them in turn. Each component's sum is formed in entry order, as
// blend_property forms it.
void blend_group(RunStorage& rs, const store::Pin& pin, Int c0, Int n, Int& INFO) {
  std::array<ComponentWeights, GROUP> w;
  std::array<Int, GROUP> comp{};
  std::array<bool, GROUP> blended{};
  for (Int i = 0; i < n; ++i) {
    comp[i] = rs.COMP_ID[c0 + i - 1];
    w[i] = gather_weights(rs, comp[i], INFO);
    blended[i] = w[i].sum_vol > 0.0;
  }
  for (Int p = 1; p <= rs.NPROP; ++p) {
    if (p < rs.NPROP) prefetch_property(rs, pin, comp[0], comp[n - 1], p + 1);
    const Basis basis = basis_of(p);
    std::array<Real, GROUP> val{};
    for (Int k = 1; k <= MAX_BLEND; ++k) {
      if (!is_active(rs, k)) continue;
      const store::Row row = pin.row(store::Slot(k), store::Prop(p));
      for (Int i = 0; i < n; ++i) {
        if (!blended[i]) continue;
        const std::optional<Real> got = row.get(store::Comp(comp[i]));
        const Real x = got ? *got : get_value(k, comp[i], p, INFO);
        if (x > MISSING_LIMIT && basis != Basis::none)
          val[i] += term(basis, x, rs.CRFLOW[k - 1], w[i], k);
      }
    }
    for (Int i = 0; i < n; ++i) {
      if (!blended[i]) continue;
      put_value(BLEND_SLOT, comp[i], p, val[i]);
      keep_new_sg_mw(rs, c0 + i, p, val[i]);
    }
  }
}

}  // namespace

EntrySummary summarise_entry(const RunStorage& rs, Int k, Int& INFO) {
  const Int vpct = property_index("VPCT");
  const Int spgr = property_index("SPGR");
  EntrySummary e;
  Real sum_vs = 0.0;
  for (Int c = 1; c <= rs.NCOMP; ++c) {
    const Int comp = rs.COMP_ID[c - 1];
    const Real v = get_value(k, comp, vpct, INFO);
    const Real s = get_value(k, comp, spgr, INFO);
    e.sum_v += v;
    sum_vs += v * s;
    if (rs.DEBUG_ON) write_component_line(rs.NH, rs.COMPNAME[c - 1], v, s, e.sum_v, sum_vs);
  }
  e.sg = e.sum_v > 0.001 ? sum_vs / e.sum_v : sum_vs;
  e.api = 141.5 / e.sg - 131.5;
  return e;
}

void blend_component(RunStorage& rs, Int c, Int& INFO) {
  const Int comp = rs.COMP_ID[c - 1];
  const ComponentWeights w = gather_weights(rs, comp, INFO);
  if (w.sum_vol <= 0.0) return;
  for (Int p = 1; p <= rs.NPROP; ++p) {
    Real val = blend_property(rs, comp, p, w, INFO);
    put_value(BLEND_SLOT, comp, p, val);
    keep_new_sg_mw(rs, c, p, val);
  }
}

bool blend_is_order_free(const RunStorage& rs, Int INFO) {
  if (INFO < 0 || rs.reader_failed) return false;
  for (Int p = 1; p <= rs.NPROP; ++p) {
    if (!store::values().stored(store::Prop(p))) return false;
  }
  return true;
}

void blend_all_components(RunStorage& rs, const store::Pin& pin, Int& INFO) {
  for (Int c0 = 1; c0 <= rs.NCOMP; c0 += GROUP)
    blend_group(rs, pin, c0, std::min(GROUP, rs.NCOMP - c0 + 1), INFO);
}

}  // namespace rtx::driver
