#include "common/blend_kernel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>

#include "common/cpu.h"

namespace rtx::blend {

// ---- the general form ----

void ComponentWeights::add_entry(Real F, Real vpct, Real spgr, Real molw) {
  if (entries >= kMaxBlend) return;
  const auto a = static_cast<std::size_t>(entries++);
  flow[a] = F;
  v[a] = vpct;
  s[a] = spgr;
  m[a] = molw;
  sum_flow += F;
  const Real V = vpct * F;
  sum_vol += V;
  const Real M = V * spgr;
  sum_mass += M;
  // The mole term waits until some entry has brought volume.
  if (sum_vol > 0.0) sum_mol += M / molw;
}

Real blend_term(Basis basis, Real x, const ComponentWeights& w, Int a) {
  if (!has_share(x)) return 0.0;
  const auto i = static_cast<std::size_t>(a);
  const Real F = w.flow[i];
  const Real v = w.v[i];
  const Real s = w.s[i];
  const Real m = w.m[i];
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

ComponentBlend blend_component(Basis basis, BlendIndex index, const ComponentWeights& w,
                               std::span<const Real> x) {
  ComponentBlend b;
  Real sum = 0.0;
  const Int entries = std::min(w.entries, static_cast<Int>(x.size()));
  for (Int a = 0; a < entries; ++a) {
    const Real xa = x[static_cast<std::size_t>(a)];
    if (index == BlendIndex::linear) {
      sum += blend_term(basis, xa, w, a);
      b.given = b.given || has_share(xa);
      continue;
    }
    if (!has_share(xa)) continue;
    const std::optional<Real> i = index_of(index, xa);
    if (!i) {
      ++b.outside;
      continue;
    }
    sum += blend_term(basis, *i, w, a);
    b.given = true;
  }
  if (index == BlendIndex::linear)
    b.value = sum;
  else
    b.value = b.given ? value_of_index(index, sum) : 0.0;
  return b;
}

// ---- the fast form ----
//
// The blend takes one property at a time and, entry by entry, the row of
// that property's values of all components, in loops of one basis each.
// Each component's sum still adds its entries' shares in entry order, and
// each share is formed as blend_term forms it, so every result is the one
// blend_component gives, bit for bit. A share is formed for a missing
// value too and then not taken, so that the loops have no branch.

Weights::Weights(Int n)
    : n_(n),
      sum_vol_(static_cast<std::size_t>(n), 0.0),
      sum_mass_(static_cast<std::size_t>(n), 0.0),
      sum_mol_(static_cast<std::size_t>(n), 0.0) {}

namespace {

Real value_at(Values values, Int j) {
  return values ? values[j] : kMissingValue;
}

}  // namespace

void Weights::reserve(Int entries) {
  const auto total = static_cast<std::size_t>(entries) * static_cast<std::size_t>(n_);
  flow_.reserve(static_cast<std::size_t>(entries));
  v_.reserve(total);
  s_.reserve(total);
  m_.reserve(total);
}

void Weights::add_entry(Real F, Values vpct, Values spgr, Values molw) {
  const auto un = static_cast<std::size_t>(n_);
  const std::size_t a = flow_.size();
  flow_.push_back(F);
  v_.resize((a + 1) * un);
  s_.resize((a + 1) * un);
  m_.resize((a + 1) * un);
  Real* v = v_.data() + a * un;
  Real* s = s_.data() + a * un;
  Real* m = m_.data() + a * un;
  sum_flow_ += F;
  for (Int j = 0; j < n_; ++j) {
    v[j] = value_at(vpct, j);
    s[j] = value_at(spgr, j);
    m[j] = value_at(molw, j);
    const Real V = v[j] * F;
    sum_vol_[j] += V;
    const Real M = V * s[j];
    sum_mass_[j] += M;
    // The mole term waits until some entry has brought volume.
    if (sum_vol_[j] > 0.0) sum_mol_[j] += M / m[j];
  }
}

// What a share needs of one active entry a, for all components.
struct EntryView {
  Real F;
  const Real* RTX_RESTRICT v;
  const Real* RTX_RESTRICT s;
  const Real* RTX_RESTRICT m;
  const Real* RTX_RESTRICT sum_vol;
  const Real* RTX_RESTRICT sum_mass;
  const Real* RTX_RESTRICT sum_mol;
  Real sum_flow;

  static EntryView of(const Weights& w, std::size_t a) {
    const std::size_t at = a * static_cast<std::size_t>(w.n_);
    return {w.flow_[a],        w.v_.data() + at,   w.s_.data() + at,  w.m_.data() + at,
            w.sum_vol_.data(), w.sum_mass_.data(), w.sum_mol_.data(), w.sum_flow_};
  }
};

namespace {

// The components of a row lie side by side, this many to a cache line:
// the row read next is asked for a line at a time.
constexpr Int kLineReals = 64 / static_cast<Int>(sizeof(Real));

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
T share(T x, const EntryView& e, Int j) {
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
void add_linear_shares(Real* RTX_RESTRICT sum, Values x, const EntryView& e, Int n, Values next) {
  if (!x) {
    for (Int j = 0; j < n; ++j) sum[j] += 0.0;
    return;
  }
  Int j = 0;
  const Pair limit = splat<Pair>(kMissingLimit);
  for (; cpu::kFastPaths && j + 2 <= n; j += 2) {
    if (next && j % kLineReals == 0) next.prefetch(j);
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
    sum[j] += has_share(xj) ? t : 0.0;
  }
}

// Notes which components the entry's values x give a share.
void note_given(char* given, Values x, Int n) {
  if (!x) return;
  for (Int j = 0; j < n; ++j) given[j] |= static_cast<char>(has_share(x[j]));
}

// Adds the index shares of the entry's values x (none: none present) of
// the components that have volume; any[j] tells that component j has one.
// Returns the count of values outside the index's domain.
template <Basis B>
Int add_index_shares(Real* sum, char* any, BlendIndex index, Values x, const EntryView& e,
                     const Weights& w) {
  if (!x) return 0;
  Int outside = 0;
  for (Int j = 0; j < w.components(); ++j) {
    if (!w.blended(j)) continue;
    const Real xj = x[j];
    if (!has_share(xj)) continue;
    const std::optional<Real> i = index_of(index, xj);
    if (!i) {
      ++outside;
      continue;
    }
    // Every index lies above kMissingLimit (Refutas gives no less than
    // about -545); the test is blend_term's all the same.
    sum[j] += has_share(*i) ? share<B>(*i, e, j) : 0.0;
    any[j] = 1;
  }
  return outside;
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

}  // namespace

Int blend_property(const Weights& w, Basis basis, BlendIndex index, std::span<const Values> rows,
                   Values after, Real* out, char* given) {
  const Int n = w.components();
  const auto un = static_cast<std::size_t>(n);
  const std::size_t entries = std::min(rows.size(), static_cast<std::size_t>(w.entries()));
  const auto next_of = [&](std::size_t a) { return a + 1 < entries ? rows[a + 1] : after; };
  if (index == BlendIndex::linear) {
    std::fill(out, out + n, 0.0);
    with_basis(basis, [&](auto b) {
      for (std::size_t a = 0; a < entries; ++a)
        add_linear_shares<decltype(b)::value>(out, rows[a], EntryView::of(w, a), n, next_of(a));
    });
    if (given != nullptr) {
      std::fill(given, given + n, 0);
      for (std::size_t a = 0; a < entries; ++a) note_given(given, rows[a], n);
    }
    return 0;
  }
  std::vector<Real> sum(un, 0.0);
  std::vector<char> any(un, 0);
  Int outside = 0;
  with_basis(basis, [&](auto b) {
    for (std::size_t a = 0; a < entries; ++a)
      outside += add_index_shares<decltype(b)::value>(sum.data(), any.data(), index, rows[a],
                                                      EntryView::of(w, a), w);
  });
  for (Int j = 0; j < n; ++j) {
    out[j] = any[j] ? value_of_index(index, sum[j]) : 0.0;
    if (given != nullptr) given[j] = any[j];
  }
  return outside;
}

}  // namespace rtx::blend
