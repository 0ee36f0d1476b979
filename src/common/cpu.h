// What the module's fast paths ask of the compiler and the processor, in
// one place: inlining hints, a prefetch, a test for a value known when
// compiling, no-alias pointers and two-lane reals. Each has a portable
// form that a compiler without the extension gets (the same results, only
// slower or not at all hinted).
//
// With RTX_GENERAL_PATHS defined the fast paths that have a general form
// take it (cpu::kFastPaths is false); tests and a CI build run the cases
// through it.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
#define RTX_ALWAYS_INLINE [[gnu::always_inline]] inline
#define RTX_NOINLINE [[gnu::noinline]]
#define RTX_RESTRICT __restrict
#define RTX_EXPORT __attribute__((visibility("default")))
#define RTX_HAS_VECTOR_LANES 1
#else
#define RTX_ALWAYS_INLINE inline
#define RTX_NOINLINE
#define RTX_RESTRICT
#define RTX_EXPORT
#define RTX_HAS_VECTOR_LANES 0
#endif

namespace rtx::cpu {

#ifdef RTX_GENERAL_PATHS
inline constexpr bool kFastPaths = false;
#else
inline constexpr bool kFastPaths = true;
#endif

// Asks the processor for the cache line holding p ahead of a read. A hint
// only; nothing where the compiler offers none.
inline void prefetch(const void* p) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  // GCC 12 drops a prefetch behind a condition of several tests (it has no
  // effect the language sees); the empty asm keeps it.
  asm volatile("");
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// True when the compiler knows v while compiling this call (so a branch on
// it folds away); false where it cannot tell.
#if defined(__GNUC__) || defined(__clang__)
#define RTX_KNOWN_CONSTANT(v) __builtin_constant_p(v)
#else
#define RTX_KNOWN_CONSTANT(v) false
#endif

// Two neighbouring reals taken lane by lane: each lane's arithmetic is the
// scalar arithmetic, two at a time. A comparison gives a mask of all-ones
// lanes where it holds; keep(t, mask) is t where the mask is set, +0.0
// elsewhere.
#if RTX_HAS_VECTOR_LANES
using RealPair = double __attribute__((vector_size(2 * sizeof(double))));
using MaskPair = std::int64_t __attribute__((vector_size(2 * sizeof(std::int64_t))));

inline RealPair keep(RealPair t, MaskPair mask) {
  MaskPair bits;
  std::memcpy(&bits, &t, sizeof bits);
  bits &= mask;
  RealPair out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}
#else
struct MaskPair {
  bool lane[2];
};
struct RealPair {
  double lane[2];
  double operator[](int i) const { return lane[i]; }
  friend RealPair operator*(RealPair a, RealPair b) {
    return {{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1]}};
  }
  friend RealPair operator/(RealPair a, RealPair b) {
    return {{a.lane[0] / b.lane[0], a.lane[1] / b.lane[1]}};
  }
  RealPair& operator+=(RealPair b) {
    lane[0] += b.lane[0];
    lane[1] += b.lane[1];
    return *this;
  }
  friend MaskPair operator>(RealPair a, RealPair b) {
    return {{a.lane[0] > b.lane[0], a.lane[1] > b.lane[1]}};
  }
};

inline RealPair keep(RealPair t, MaskPair mask) {
  return {{mask.lane[0] ? t.lane[0] : 0.0, mask.lane[1] ? t.lane[1] : 0.0}};
}
#endif

// Both lanes x.
inline RealPair both(double x) {
#if RTX_HAS_VECTOR_LANES
  return RealPair{x, x};
#else
  return {{x, x}};
#endif
}

}  // namespace rtx::cpu
