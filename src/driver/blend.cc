#include "driver/blend.h"

#include <algorithm>
#include <array>
#include <bit>

#include "assay/custpinf.h"
#include "assay/custpval.h"
#include "common/blend_index.h"
#include "driver/driver_reports.h"

namespace rtx::driver {

namespace {

Int property_index(std::string_view name) {
  Int index = 0;
  Int ierr = 0;
  RTX_CUSTPINF(index, "PROPINDX", name, ierr);
  return index;
}

Real get_value(Int slot, Int comp, Int prop, Int& INFO) {
  Real value = MISSING_VALUE;
  RTX_CUSTPVAL("GET", slot, comp, prop, value, INFO);
  return value;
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

enum class Basis { vol, wgt, mol, one, none };

Basis basis_of(Int prop) {
  FixedText<3> code;
  Int ierr = 0;
  RTX_CUSTPINF(prop, "BLDBASIS", TextRef(code), ierr);
  if (code.view() == "VOL") return Basis::vol;
  if (code.view() == "WGT") return Basis::wgt;
  if (code.view() == "MOL") return Basis::mol;
  if (code.view() == "ONE") return Basis::one;
  return Basis::none;
}

// The share of entry k's value x in the blend, formed left to right.
Real term(Basis basis, Real x, Real F, const ComponentWeights& w, Int k) {
  const Real v = w.v[k - 1];
  const Real s = w.s[k - 1];
  const Real m = w.m[k - 1];
  switch (basis) {
    case Basis::vol:
      return x * F * v / w.sum_vol;
    case Basis::wgt:
      return x * F * v * s / w.sum_mass;
    case Basis::mol:
      return x * F * v * s / m / w.sum_mol;
    case Basis::one:
      return x * F / w.sum_flow;
    case Basis::none:
      break;
  }
  return 0.0;
}

// The blend of one property of one component. Under a blending index each
// present value enters as its index (a value outside the index's domain
// counts as missing, and is counted), the shares are summed as the linear
// blend sums the values, and the sum is turned back into a value. The
// linear blend adds the values themselves.
struct PropertySum {
  BlendIndex index = BlendIndex::linear;
  Real sum = 0.0;
  bool any_indexed = false;
  Int outside = 0;

  void add(Basis basis, Real x, Real F, const ComponentWeights& w, Int k) {
    if (index == BlendIndex::linear) {
      sum += term(basis, x, F, w, k);
      return;
    }
    const std::optional<Real> i = index_of(index, x);
    if (!i) {
      ++outside;
      return;
    }
    sum += term(basis, *i, F, w, k);
    any_indexed = true;
  }

  // Without a value to index the blend holds 0.0, as the linear blend of
  // no values does.
  Real value() const {
    if (index == BlendIndex::linear) return sum;
    return any_indexed ? value_of_index(index, sum) : 0.0;
  }
};

// Components blended together by blend_all_components: the values of
// neighbouring components lie side by side in the store, eight to a cache
// line.
constexpr Int GROUP = 8;

void count_outside(RunStorage& rs, Int prop, Int outside) {
  if (outside > 0 && prop >= 1 && prop <= MAX_PROPS) rs.outside_domain[prop - 1] += outside;
}

Real blend_property(RunStorage& rs, Int comp, Int prop, const ComponentWeights& w, Int& INFO) {
  const Basis basis = basis_of(prop);
  PropertySum val{rs.RULES.index_of_property(prop)};
  for (Int k = 1; k <= MAX_BLEND; ++k) {
    if (!is_active(rs, k)) continue;
    const Real x = get_value(k, comp, prop, INFO);
    if (x > MISSING_LIMIT && basis != Basis::none) val.add(basis, x, rs.CRFLOW[k - 1], w, k);
  }
  count_outside(rs, prop, val.outside);
  return val.value();
}

// The blended SPGR and MOLW also become the component's new SG and MW.
void keep_new_sg_mw(RunStorage& rs, Int c, Int prop, Real val) {
  if (prop > 3) return;
  FixedText<20> name;
  Int ierr = 0;
  RTX_CUSTPINF(prop, "PROPNAME", TextRef(name), ierr);
  if (name.first(4) == "SPGR") rs.SGNEW[c - 1] = val;
  if (name.first(4) == "MOLW") rs.MWNEW[c - 1] = val;
}

// The words of property prop of the active entries for a group whose
// components run from first to last: one or two cache lines per entry, each
// in a page of its own, fetched while the property before is blended.
void prefetch_property(const RunStorage& rs, Int first, Int last, Int prop) {
  for (Int k = 1; k <= MAX_BLEND; ++k) {
    if (!is_active(rs, k)) continue;
    const Int* row = value_row(k, prop);
    if (row == nullptr) {
      prefetch_value(k, first, prop);
      prefetch_value(k, last, prop);
    } else {
      if (first >= 1 && first <= MAX_COMPS) __builtin_prefetch(row + first - 1);
      if (last >= 1 && last <= MAX_COMPS) __builtin_prefetch(row + last - 1);
    }
  }
}

// What GET gives for comp from row (see value_row); a component outside
// 1..650 gets the missing-value mark, as from GET.
Real value_in_row(const Int* row, Int comp) {
  if (comp < 1 || comp > MAX_COMPS) return MISSING_VALUE;
  return std::bit_cast<Real>(row[comp - 1]);
}

// Components c0 .. c0 + n - 1 together: per property and entry, the GETs of
// all of them in turn. Each component's sum is formed in entry order, as
// blend_property forms it.
void blend_group(RunStorage& rs, Int c0, Int n, Int& INFO) {
  std::array<ComponentWeights, GROUP> w;
  std::array<Int, GROUP> comp{};
  std::array<bool, GROUP> blended{};
  for (Int i = 0; i < n; ++i) {
    comp[i] = rs.COMP_ID[c0 + i - 1];
    w[i] = gather_weights(rs, comp[i], INFO);
    blended[i] = w[i].sum_vol > 0.0;
  }
  for (Int p = 1; p <= rs.NPROP; ++p) {
    if (p < rs.NPROP) prefetch_property(rs, comp[0], comp[n - 1], p + 1);
    const Basis basis = basis_of(p);
    std::array<PropertySum, GROUP> val;
    val.fill(PropertySum{rs.RULES.index_of_property(p)});
    for (Int k = 1; k <= MAX_BLEND; ++k) {
      if (!is_active(rs, k)) continue;
      // The row is read directly (the blend holds the store's pin); without
      // one, each value is a GET.
      const Int* row = value_row(k, p);
      for (Int i = 0; i < n; ++i) {
        if (!blended[i]) continue;
        const Real x = row != nullptr ? value_in_row(row, comp[i]) : get_value(k, comp[i], p, INFO);
        if (x > MISSING_LIMIT && basis != Basis::none)
          val[i].add(basis, x, rs.CRFLOW[k - 1], w[i], k);
      }
    }
    for (Int i = 0; i < n; ++i) {
      if (!blended[i]) continue;
      Real blended_value = val[i].value();
      count_outside(rs, p, val[i].outside);
      RTX_CUSTPVAL("PUT", BLEND_SLOT, comp[i], p, blended_value, INFO);
      keep_new_sg_mw(rs, c0 + i, p, blended_value);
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
    if (rs.DEBUG) write_component_line(rs.NH, rs.COMPNAME[c - 1], v, s, e.sum_v, sum_vs);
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
    RTX_CUSTPVAL("PUT", BLEND_SLOT, comp, p, val, INFO);
    keep_new_sg_mw(rs, c, p, val);
  }
}

bool blend_is_order_free(const RunStorage& rs, Int INFO) {
  if (INFO < 0 || rs.reader_failed) return false;
  for (Int p = 1; p <= rs.NPROP; ++p) {
    if (!value_stored(p)) return false;
  }
  return true;
}

void blend_all_components(RunStorage& rs, Int& INFO) {
  for (Int c0 = 1; c0 <= rs.NCOMP; c0 += GROUP)
    blend_group(rs, c0, std::min(GROUP, rs.NCOMP - c0 + 1), INFO);
}

}  // namespace rtx::driver
