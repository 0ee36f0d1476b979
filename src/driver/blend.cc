#include "driver/blend.h"

#include <algorithm>
#include <array>
#include <optional>

#include "assay/custpval.h"
#include "assay/property_store.h"
#include "common/blend_index.h"
#include "driver/driver_reports.h"

namespace rtx::driver {

namespace {

using store::Basis;

// One of the standard properties, which every registry holds.
store::Prop standard_property(std::string_view name) {
  return store::registry().find(name).value_or(store::Prop(0));
}

bool is_active(const RunStorage& rs, Int k) {
  return rs.CRFLOW[k - 1] > 0.0;
}

// The value a GET leaves in a variable that held the missing-value mark.
Real or_missing(std::optional<Real> v) {
  return v.value_or(kMissingValue);
}

// The weights of component comp, each value taken by fetch(slot, comp,
// prop) in the order of the blend's GETs.
template <typename Fetch>
ComponentWeights gather_weights(const RunStorage& rs, store::Comp comp, Fetch fetch) {
  const store::Prop vpct = standard_property("VPCT");
  const store::Prop spgr = standard_property("SPGR");
  const store::Prop molw = standard_property("MOLW");
  ComponentWeights w;
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (!is_active(rs, k)) continue;
    const store::Slot slot(k);
    const Real F = rs.CRFLOW[k - 1];
    w.flow[k - 1] = F;
    w.v[k - 1] = fetch(slot, comp, vpct);
    w.s[k - 1] = fetch(slot, comp, spgr);
    w.m[k - 1] = fetch(slot, comp, molw);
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

Real silent_fetch(store::Slot s, store::Comp c, store::Prop p) {
  return or_missing(store::values().get(s, c, p));
}

// The blended SPGR and MOLW also become the component's new SG and MW.
void keep_new_sg_mw(RunStorage& rs, Int c, store::Prop prop, Real val) {
  if (prop.n > 3) return;
  const FixedText<20>& name = store::registry().name(prop);
  if (name.first(4) == "SPGR") rs.SGNEW[c - 1] = val;
  if (name.first(4) == "MOLW") rs.MWNEW[c - 1] = val;
}

// The blend of one property of one component, summed entry by entry. The
// linear sum adds the values' shares; the indexed sum adds the shares of
// their indices (a value outside the index's domain counts as missing, and
// is counted) and turns the sum back into a value.
struct LinearSum {
  Real sum = 0.0;
  static constexpr Int outside = 0;

  void add(Basis basis, Real x, const ComponentWeights& w, Int k) {
    sum += blend_term(basis, x, w, k);
  }
  Real value() const { return sum; }
};

struct IndexedSum {
  BlendIndex index = BlendIndex::linear;
  Real sum = 0.0;
  bool any_indexed = false;
  Int outside = 0;

  void add(Basis basis, Real x, const ComponentWeights& w, Int k) {
    if (!(x > kMissingLimit)) return;
    // Every index lies above kMissingLimit (Refutas gives no less than
    // about -545), so blend_term takes each index as a present value.
    const std::optional<Real> i = index_of(index, x);
    if (!i) {
      ++outside;
      return;
    }
    sum += blend_term(basis, *i, w, k);
    any_indexed = true;
  }

  // Without a value to index the blend holds 0.0, as the linear blend of
  // no values does.
  Real value() const { return any_indexed ? value_of_index(index, sum) : 0.0; }
};

void count_outside(RunStorage& rs, store::Prop prop, Int outside) {
  if (outside > 0 && prop.n >= 1 && prop.n <= kMaxProps) rs.outside_domain[prop.n - 1] += outside;
}

// Components blended together: their values lie side by side in each row.
constexpr Int kGroup = store::kRowNeighbours;

// The components of a group, their weights, and which have volume.
struct GroupWeights {
  std::array<ComponentWeights, kGroup> w;
  std::array<Int, kGroup> id{};
  std::array<bool, kGroup> blended{};
};

// The words of property prop of the active entries for a group whose
// components run from first to last: fetched while the property before is
// blended.
void prefetch_property(const RunStorage& rs, const store::Pin& pin, store::Comp first,
                       store::Comp last, store::Prop prop) {
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (!is_active(rs, k)) continue;
    const store::Row row = pin.row(store::Slot(k), prop);
    row.prefetch(first);
    row.prefetch(last);
  }
}

// Property prop of the group's components, each sum (given its start)
// formed in entry order.
template <typename Sum>
void blend_group_property(RunStorage& rs, const store::Pin& pin, Int c0, Int n,
                          const GroupWeights& g, store::Prop prop, const Sum& start) {
  const Basis basis = store::registry().basis(prop);
  std::array<Sum, kGroup> val;
  val.fill(start);
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (!is_active(rs, k)) continue;
    const store::Row row = pin.row(store::Slot(k), prop);
    for (Int i = 0; i < n; ++i) {
      if (g.blended[i]) val[i].add(basis, or_missing(row.get(store::Comp(g.id[i]))), g.w[i], k);
    }
  }
  for (Int i = 0; i < n; ++i) {
    if (!g.blended[i]) continue;
    const Real blended_value = val[i].value();
    count_outside(rs, prop, val[i].outside);
    store::values().put(store::kBlendSlot, store::Comp(g.id[i]), prop, blended_value);
    keep_new_sg_mw(rs, c0 + i, prop, blended_value);
  }
}

// Components c0 .. c0 + n - 1 (positions in the run's component list)
// together: per property and entry, the values of all of them in turn,
// each property by its blending index.
void blend_group(RunStorage& rs, const store::Pin& pin, Int c0, Int n) {
  GroupWeights g;
  for (Int i = 0; i < n; ++i) {
    g.id[i] = rs.COMP_ID[c0 + i - 1];
    g.w[i] = gather_weights(rs, store::Comp(g.id[i]), silent_fetch);
    g.blended[i] = g.w[i].sum_vol > 0.0;
  }
  for (Int p = 1; p <= rs.NPROP; ++p) {
    const store::Prop prop(p);
    if (p < rs.NPROP)
      prefetch_property(rs, pin, store::Comp(g.id[0]), store::Comp(g.id[n - 1]),
                        store::Prop(p + 1));
    const BlendIndex index = rs.RULES.index_of_property(p);
    if (index == BlendIndex::linear) {
      blend_group_property(rs, pin, c0, n, g, prop, LinearSum{});
    } else {
      blend_group_property(rs, pin, c0, n, g, prop, IndexedSum{.index = index});
    }
  }
}

}  // namespace

Real blend_term(Basis basis, Real x, const ComponentWeights& w, Int k) {
  if (!(x > kMissingLimit)) return 0.0;
  const Real F = w.flow[k - 1];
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

EntrySummary summarise_entry(const RunStorage& rs, Int k) {
  const store::Prop vpct = standard_property("VPCT");
  const store::Prop spgr = standard_property("SPGR");
  const store::Slot slot(k);
  EntrySummary e;
  Real sum_vs = 0.0;
  for (Int c = 1; c <= rs.NCOMP; ++c) {
    const store::Comp comp(rs.COMP_ID[c - 1]);
    const std::optional<Real> v = get_or_report(slot, comp, vpct);
    const std::optional<Real> s = get_or_report(slot, comp, spgr);
    if (!v || !s) e.complete = false;
    e.sum_v += or_missing(v);
    sum_vs += or_missing(v) * or_missing(s);
    if (rs.DEBUG_ON)
      write_component_line(rs.NH, rs.COMPNAME[c - 1], or_missing(v), or_missing(s), e.sum_v,
                           sum_vs);
  }
  e.sg = e.sum_v > 0.001 ? sum_vs / e.sum_v : sum_vs;
  e.api = 141.5 / e.sg - 131.5;
  return e;
}

bool blend_is_order_free(const RunStorage& rs, Int INFO) {
  if (INFO < 0 || rs.reader_failed) return false;
  for (Int p = 1; p <= rs.NPROP; ++p) {
    if (!store::values().stored(store::Prop(p))) return false;
  }
  return true;
}

bool replay_blend_gets(const RunStorage& rs, Int INFO) {
  bool failed = INFO < 0 || rs.reader_failed;
  const auto reporting_fetch = [&failed](store::Slot s, store::Comp c, store::Prop p) {
    const std::optional<Real> v = get_or_report(s, c, p);
    if (!v) failed = true;
    return or_missing(v);
  };
  for (Int c = 1; c <= rs.NCOMP; ++c) {
    const store::Comp comp(rs.COMP_ID[c - 1]);
    const ComponentWeights w = gather_weights(rs, comp, reporting_fetch);
    if (w.sum_vol > 0.0) {
      for (Int p = 1; p <= rs.NPROP; ++p) {
        for (Int k = 1; k <= kMaxBlend; ++k) {
          if (is_active(rs, k)) reporting_fetch(store::Slot(k), comp, store::Prop(p));
        }
      }
    }
    if (failed) return false;
  }
  return true;
}

void blend_all_components(RunStorage& rs, const store::Pin& pin) {
  for (Int c0 = 1; c0 <= rs.NCOMP; c0 += kGroup)
    blend_group(rs, pin, c0, std::min(kGroup, rs.NCOMP - c0 + 1));
}

}  // namespace rtx::driver
