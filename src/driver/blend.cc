#include "driver/blend.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "assay/custpval.h"
#include "assay/property_store.h"
#include "common/blend_index.h"
#include "common/cpu.h"
#include "common/gravity.h"
#include "driver/driver_reports.h"

namespace rtx::driver {

namespace {

using store::Basis;

// One of the standard properties, which every registry holds.
store::Prop standard_property(const RunStorage& rs, std::string_view name) {
  return rs.store.registry.find(name).value_or(store::Prop(0));
}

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
ComponentWeights gather_weights(const RunStorage& rs, store::Comp comp, Fetch fetch) {
  const store::Prop vpct = standard_property(rs, "VPCT");
  const store::Prop spgr = standard_property(rs, "SPGR");
  const store::Prop molw = standard_property(rs, "MOLW");
  ComponentWeights w;
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (!is_active(rs, k)) continue;
    const store::Slot slot(k);
    const Real F = rs.crude_flow[k - 1];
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
//
// The blend takes one property at a time and, entry by entry, the row of
// that property's values of all components, in loops of one basis each.
// Each component's sum still adds its entries' shares in entry order, and
// each share is formed as blend_term forms it, so every result is the one
// blend_term's sums give, bit for bit. A share is formed for a missing
// value too and then not taken, so that the loops have no branch.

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

  // The positions' values in a row (none when the row gives none): the
  // row itself when the positions are components 1..n in turn, else the
  // values gathered into buf.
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

Real value_at(store::Values values, Int j) {
  return values ? values[j] : kMissingValue;
}

// The weights of every component in every active entry (a gather_weights
// of each component, taken entry by entry for all components at once).
struct BlendWeights {
  Int n = 0;
  std::vector<Int> entries;   // the active entries, in order
  std::vector<Real> flow;     // F of each active entry
  std::vector<Real> v, s, m;  // of active entry a at [a * n + j]
  std::vector<Real> sum_vol, sum_mass, sum_mol;
  std::vector<char> blended;  // the component has volume
  Real sum_flow = 0.0;

  const Real* of(const std::vector<Real>& x, std::size_t a) const {
    return x.data() + a * static_cast<std::size_t>(n);
  }
};

BlendWeights blend_weights(const RunStorage& rs, const store::Pin& pin, const Positions& pos) {
  const store::Prop vpct = standard_property(rs, "VPCT");
  const store::Prop spgr = standard_property(rs, "SPGR");
  const store::Prop molw = standard_property(rs, "MOLW");
  BlendWeights w;
  const Int n = pos.count();
  const auto un = static_cast<std::size_t>(n);
  w.n = n;
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (!is_active(rs, k)) continue;
    w.entries.push_back(k);
    w.flow.push_back(rs.crude_flow[k - 1]);
  }
  const std::size_t entries = w.entries.size();
  w.v.resize(entries * un);
  w.s.resize(entries * un);
  w.m.resize(entries * un);
  w.sum_vol.assign(un, 0.0);
  w.sum_mass.assign(un, 0.0);
  w.sum_mol.assign(un, 0.0);
  std::vector<Real> buf(3 * un);
  for (std::size_t a = 0; a < entries; ++a) {
    const store::Slot slot(w.entries[a]);
    const Real F = w.flow[a];
    const store::Values vw = pos.values(pin.row(slot, vpct), buf.data());
    const store::Values sw = pos.values(pin.row(slot, spgr), buf.data() + un);
    const store::Values mw = pos.values(pin.row(slot, molw), buf.data() + 2 * un);
    Real* v = w.v.data() + a * un;
    Real* s = w.s.data() + a * un;
    Real* m = w.m.data() + a * un;
    w.sum_flow += F;
    for (Int j = 0; j < n; ++j) {
      v[j] = value_at(vw, j);
      s[j] = value_at(sw, j);
      m[j] = value_at(mw, j);
      const Real V = v[j] * F;
      w.sum_vol[j] += V;
      const Real M = V * s[j];
      w.sum_mass[j] += M;
      // The mole term waits until some entry has brought volume.
      if (w.sum_vol[j] > 0.0) w.sum_mol[j] += M / m[j];
    }
  }
  w.blended.resize(un);
  for (Int j = 0; j < n; ++j) w.blended[j] = w.sum_vol[j] > 0.0;
  return w;
}

// What blend_term needs of one active entry a, for all components.
struct EntryWeights {
  Real F;
  const Real* RTX_RESTRICT v;
  const Real* RTX_RESTRICT s;
  const Real* RTX_RESTRICT m;
  const Real* RTX_RESTRICT sum_vol;
  const Real* RTX_RESTRICT sum_mass;
  const Real* RTX_RESTRICT sum_mol;
  Real sum_flow;
};

EntryWeights entry_weights(const BlendWeights& w, std::size_t a) {
  return {w.flow[a],        w.of(w.v, a),      w.of(w.s, a),     w.of(w.m, a),
          w.sum_vol.data(), w.sum_mass.data(), w.sum_mol.data(), w.sum_flow};
}

// Two neighbouring components' values, taken lane by lane: each lane's
// arithmetic is the scalar arithmetic, only two at a time. (GCC does not
// vectorise the scalar loop by itself: it keeps the share's division
// behind the test of the value.)
using Pair = cpu::RealPair;

template <typename T>
T load(const Real* p) {
  if constexpr (std::is_same_v<T, Real>) {
    return *p;
  } else {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
}

template <typename T>
T splat(Real x) {
  if constexpr (std::is_same_v<T, Real>) {
    return x;
  } else {
    return cpu::both(x);
  }
}

// The share of component j's value x (one component, or a pair from j on)
// in the entry: blend_term's arithmetic for one basis, in its order.
template <Basis B, typename T>
T share(T x, const EntryWeights& e, Int j) {
  const T F = splat<T>(e.F);
  if constexpr (B == Basis::volume) {
    return x * F * load<T>(e.v + j) / load<T>(e.sum_vol + j);
  } else if constexpr (B == Basis::mass) {
    return x * F * load<T>(e.v + j) * load<T>(e.s + j) / load<T>(e.sum_mass + j);
  } else if constexpr (B == Basis::mole) {
    return x * F * load<T>(e.v + j) * load<T>(e.s + j) / load<T>(e.m + j) / load<T>(e.sum_mol + j);
  } else if constexpr (B == Basis::flow) {
    return x * F / splat<T>(e.sum_flow);
  } else {
    return splat<T>(0.0);
  }
}

// Adds each component's share of the entry's values x (none: none
// present) to its linear sum; a missing value adds 0.0. Asks the processor
// for the row read next (none: none) a cache line at a time as it goes.
// The general form takes one component at a time.
template <Basis B>
void add_linear_shares(Real* RTX_RESTRICT sum, store::Values x, const EntryWeights& e, Int n,
                       store::Values next) {
  if (!x) {
    for (Int j = 0; j < n; ++j) sum[j] += 0.0;
    return;
  }
  Int j = 0;
  const Pair limit = splat<Pair>(kMissingLimit);
  for (; cpu::kFastPaths && j + 2 <= n; j += 2) {
    if (next && j % store::kRowNeighbours == 0) next.prefetch(j);
    const Pair xj = x.pair(j);
    const Pair t = share<B>(xj, e, j);
    // Lanes of t where the value is present, +0.0 where it is not.
    const Pair taken = cpu::keep(t, xj > limit);
    Pair total = load<Pair>(sum + j);
    total += taken;
    std::memcpy(sum + j, &total, sizeof total);
  }
  for (; j < n; ++j) {
    const Real xj = x[j];
    const Real t = share<B>(xj, e, j);
    sum[j] += xj > kMissingLimit ? t : 0.0;
  }
}

// The indexed sums of a property: each component's sum of its values'
// index shares, whether it has one, and the values outside the index's
// domain.
struct IndexSums {
  std::vector<Real> sum;
  std::vector<char> any;
  Int outside = 0;
};

// Adds the index shares of the entry's values x (none: none present) of
// the components that have volume.
template <Basis B>
void add_index_shares(IndexSums& acc, BlendIndex index, store::Values x, const EntryWeights& e,
                      const BlendWeights& w) {
  if (!x) return;
  for (Int j = 0; j < w.n; ++j) {
    if (!w.blended[j]) continue;
    const Real xj = x[j];
    if (!(xj > kMissingLimit)) continue;
    const std::optional<Real> i = index_of(index, xj);
    if (!i) {
      ++acc.outside;
      continue;
    }
    // Every index lies above kMissingLimit (Refutas gives no less than
    // about -545); the test is blend_term's all the same.
    acc.sum[j] += *i > kMissingLimit ? share<B>(*i, e, j) : 0.0;
    acc.any[j] = 1;
  }
}

// Calls f with the basis as a template argument.
template <typename F>
void with_basis(Basis basis, F&& f) {
  switch (basis) {
    case Basis::volume:
      return f(std::integral_constant<Basis, Basis::volume>{});
    case Basis::mass:
      return f(std::integral_constant<Basis, Basis::mass>{});
    case Basis::mole:
      return f(std::integral_constant<Basis, Basis::mole>{});
    case Basis::flow:
      return f(std::integral_constant<Basis, Basis::flow>{});
    case Basis::none:
      break;
  }
  f(std::integral_constant<Basis, Basis::none>{});
}

// Stores the blended values of property prop (one per position, for the
// components that have volume); SPGR and MOLW also become blend_sg and blend_mw.
template <typename ValueOf>
void store_blended(RunStorage& rs, const store::Pin& pin, const Positions& pos,
                   const BlendWeights& w, store::Prop prop, ValueOf value_of) {
  const store::Row out = pin.row(store::kBlendSlot, prop);
  const FixedText<20>& name = rs.store.registry.name(prop);
  const bool sg = prop.n <= 3 && name.first(4) == "SPGR";
  const bool mw = prop.n <= 3 && name.first(4) == "MOLW";
  for (Int j = 0; j < pos.count(); ++j) {
    if (!w.blended[j]) continue;
    const Real value = value_of(j);
    out.put(store::Comp(pos.id(j)), value);
    if (sg) rs.blend_sg[j] = value;
    if (mw) rs.blend_mw[j] = value;
  }
}

// The values of the row the blend reads after entry a's row of prop: the
// next active entry's, else the first one's of the next property; none
// when there is none.
store::Values row_after(const RunStorage& rs, const store::Pin& pin, const BlendWeights& w,
                        store::Prop prop, std::size_t a) {
  if (a + 1 < w.entries.size()) return pin.row(store::Slot(w.entries[a + 1]), prop).values();
  if (prop.n >= rs.property_count) return {};
  return pin.row(store::Slot(w.entries[0]), store::Prop(prop.n + 1)).values();
}

void blend_property(RunStorage& rs, const store::Pin& pin, const Positions& pos,
                    const BlendWeights& w, store::Prop prop, Real* buf) {
  const Basis basis = rs.store.registry.basis(prop);
  const BlendIndex index = rs.blend_rules.index_of_property(prop.n);
  const auto un = static_cast<std::size_t>(w.n);
  if (index == BlendIndex::linear) {
    std::vector<Real> sum(un, 0.0);
    with_basis(basis, [&](auto b) {
      for (std::size_t a = 0; a < w.entries.size(); ++a) {
        const store::Values x = pos.values(pin.row(store::Slot(w.entries[a]), prop), buf);
        add_linear_shares<decltype(b)::value>(sum.data(), x, entry_weights(w, a), w.n,
                                              row_after(rs, pin, w, prop, a));
      }
    });
    store_blended(rs, pin, pos, w, prop, [&](Int j) { return sum[j]; });
    return;
  }
  IndexSums acc{.sum = std::vector<Real>(un, 0.0), .any = std::vector<char>(un, 0)};
  with_basis(basis, [&](auto b) {
    for (std::size_t a = 0; a < w.entries.size(); ++a) {
      const store::Values x = pos.values(pin.row(store::Slot(w.entries[a]), prop), buf);
      add_index_shares<decltype(b)::value>(acc, index, x, entry_weights(w, a), w);
    }
  });
  count_outside(rs, prop, acc.outside);
  // Without a value to index the blend holds 0.0, as the linear blend of
  // no values does.
  store_blended(rs, pin, pos, w, prop,
                [&](Int j) { return acc.any[j] ? value_of_index(index, acc.sum[j]) : 0.0; });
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

EntrySummary summarise_entry(const RunStorage& rs, const store::Pin& pin, Int k) {
  const store::Prop vpct = standard_property(rs, "VPCT");
  const store::Prop spgr = standard_property(rs, "SPGR");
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
    const ComponentWeights w = gather_weights(rs, comp, reporting_fetch);
    if (w.sum_vol > 0.0) {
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
  const ComponentWeights w = gather_weights(rs, comp, fetch);
  const Basis basis = rs.store.registry.basis(prop);
  const BlendIndex index = rs.blend_rules.index_of_property(prop.n);
  Real sum = 0.0;
  bool any_indexed = false;
  for (Int k = 1; k <= kMaxBlend; ++k) {
    if (!is_active(rs, k)) continue;
    const Real x = fetch(store::Slot(k), comp, prop);
    if (index == BlendIndex::linear) {
      sum += blend_term(basis, x, w, k);
      continue;
    }
    if (!(x > kMissingLimit)) continue;
    const std::optional<Real> i = index_of(index, x);
    if (!i) {
      ++outside;
      continue;
    }
    sum += blend_term(basis, *i, w, k);
    any_indexed = true;
  }
  if (index == BlendIndex::linear) return sum;
  return any_indexed ? value_of_index(index, sum) : 0.0;
}

void blend_all_components(RunStorage& rs, const store::Pin& pin) {
  const Positions pos(rs);
  const BlendWeights w = blend_weights(rs, pin, pos);
  std::vector<Real> buf(static_cast<std::size_t>(pos.count()));
  for (Int p = 1; p <= rs.property_count; ++p)
    blend_property(rs, pin, pos, w, store::Prop(p), buf.data());
}

}  // namespace rtx::driver
