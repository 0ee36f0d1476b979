// The blend's arithmetic, in one place: the module's blend into the blend
// slot and the library's blend of a case's crudes at given flows both
// call it, so the two give the same values bit for bit.
//
// Over the active entries of a blend (flow F > 0), in entry order, each
// component's weights are summed as
//   sum_flow += F;  V = v F;  sum_vol += V;  M = V s;  sum_mass += M;
//   sum_mol += M / m  (once some entry has brought volume: sum_vol > 0)
// from its volume percent v, specific gravity s and molecular weight m in
// the entry. A value x of a property blended on a basis adds the share
//   volume  x F v / sum_vol         mass  x F v s / sum_mass
//   mole    x F v s / m / sum_mol   flow  x F / sum_flow
// formed left to right (any other basis blends to 0); the shares are
// summed in entry order. A value at or below kMissingLimit, or a NaN, has
// no share. Under a blending index the shares are of the values' indices
// (a value outside the index's domain has none), and the sum turns back
// into a value; without any index share the blend is 0.0, as the linear
// blend of no values is. A component without volume (sum_vol <= 0) is not
// blended.
//
// Two forms of the same arithmetic: blend_component takes one component
// at a time (the general form); Weights and blend_property take all
// components at once, one basis a loop, two components at a time, asking
// the processor ahead for the row read next (the fast form; the general
// paths build takes one component at a time there too). Tests compare the
// two bit for bit.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "common/basis.h"
#include "common/blend_index.h"
#include "common/limits.h"
#include "common/real_values.h"

namespace rtx::blend {

// A value counts only when above this mark (a NaN never does).
inline constexpr Real kMissingLimit = -990.0;

inline bool has_share(Real x) {
  return x > kMissingLimit;
}

// Whether a value has a share in a blend under index: it counts, and the
// index (when there is one) is defined for it.
inline bool has_share(BlendIndex index, Real x) {
  return has_share(x) && (index == BlendIndex::linear || index_of(index, x).has_value());
}

// ---- the general form: one component ----

// What the blend knows of one component in the active entries (a = 0, 1,
// ... in entry order), and its sums: the weights of every property's
// average.
struct ComponentWeights {
  Int entries = 0;
  std::array<Real, kMaxBlend> flow{};  // F
  std::array<Real, kMaxBlend> v{};     // volume percent
  std::array<Real, kMaxBlend> s{};     // specific gravity
  std::array<Real, kMaxBlend> m{};     // molecular weight
  Real sum_flow = 0.0;
  Real sum_vol = 0.0;
  Real sum_mass = 0.0;
  Real sum_mol = 0.0;

  // Takes the next active entry. At most kMaxBlend entries are taken.
  void add_entry(Real F, Real vpct, Real spgr, Real molw);
  bool blended() const { return sum_vol > 0.0; }
};

// The share of active entry a's value x of a property blended on basis
// (0.0 when x has none).
Real blend_term(Basis basis, Real x, const ComponentWeights& w, Int a);

// The blend of one property of a component: x[a] its value in active
// entry a.
struct ComponentBlend {
  Real value = 0.0;
  bool given = false;  // some entry's value had a share
  Int outside = 0;     // values outside the index's domain
};
ComponentBlend blend_component(Basis basis, BlendIndex index, const ComponentWeights& w,
                               std::span<const Real> x);

// ---- the fast form: all components at once ----

// The weights of n components (positions j = 0..n-1) in every active
// entry.
class Weights {
 public:
  explicit Weights(Int n);
  // Makes room for this many entries.
  void reserve(Int entries);

  // Takes the next active entry: its flow F and the components' volume
  // percents, specific gravities and molecular weights at [j] (none: all
  // missing, kMissingValue).
  void add_entry(Real F, Values vpct, Values spgr, Values molw);

  Int components() const { return n_; }
  Int entries() const { return static_cast<Int>(flow_.size()); }
  bool blended(Int j) const { return sum_vol_[static_cast<std::size_t>(j)] > 0.0; }

 private:
  friend struct EntryView;
  Int n_;
  std::vector<Real> flow_;       // F of each active entry
  std::vector<Real> v_, s_, m_;  // of active entry a at [a * n + j]
  std::vector<Real> sum_vol_, sum_mass_, sum_mol_;
  Real sum_flow_ = 0.0;
};

// The blend of one property on basis, in index, of every component:
// rows[a] holds its values in active entry a at [j] (none: none present;
// one row per entry of w); after is the row the caller reads next (asked
// for ahead as the last entry's row is taken; none: none). Writes out[j]
// for every component: its blend where it is blended (blended(j)), a
// value of no meaning elsewhere; and, when given is not null, given[j]:
// whether some entry's value had a share (meaningful where blended).
// Returns the count of values outside the index's domain (of the blended
// components).
Int blend_property(const Weights& w, Basis basis, BlendIndex index, std::span<const Values> rows,
                   Values after, Real* out, char* given = nullptr);

}  // namespace rtx::blend
