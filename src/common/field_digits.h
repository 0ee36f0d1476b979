// Decimal digits of a double, rounded exactly: the digits that the exact
// binary value gives when rounded to nearest, ties to even (what
// std::to_chars with a precision, and glibc's printf, give). The common
// cases are done with one scaling by an exact power of ten; a value whose
// scaled form lies too near a rounding tie for that to be certain, or out
// of its range, goes through std::to_chars.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace rtx::fmt::detail {

// The powers of ten a double holds exactly.
inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kMaxPow = 22;
// Scaled values from here on may not be integers exactly (2^53 is about
// 9.007e15).
inline constexpr double kMaxScaled = 9.0e15;

// m * 10^k with a single rounding (|k| <= kMaxPow).
inline double scale(double m, int k) {
  return k >= 0 ? m * kPow10[k] : m / kPow10[-k];
}

// Rounds y (not negative), which is within half an ulp of the exact scaled
// value, to the nearest integer, and tells whether that is certainly the
// integer the exact value rounds to. Below 2^53 the truncation is floor(y)
// and y - floor(y) is exact; the exact value is on the same side of the half
// as y when y is further than an ulp from it (an ulp is at most 2^-52 y).
inline bool certain_round(double y, std::uint64_t& n) {
  if (!(y < kMaxScaled)) return false;
  const auto whole = static_cast<std::int64_t>(y);
  const double frac = y - static_cast<double>(whole);
  const double margin = y * 0x1p-51;
  if (std::fabs(frac - 0.5) <= margin) return false;
  n = static_cast<std::uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
  return true;
}

// m (finite, not negative) times 10^k (0 <= k <= kMaxPow) rounded exactly to
// the nearest integer, ties to even; false when one scaling cannot tell
// (the caller then takes fixed_digits).
inline bool scaled_integer(double m, int k, std::uint64_t& n) {
  return k >= 0 && k <= kMaxPow && certain_round(scale(m, k), n);
}

// Capacity a caller provides for fixed_digits with d decimals.
constexpr std::size_t fixed_capacity(int d) {
  return 320 + static_cast<std::size_t>(d);
}

// Writes m (finite, not negative) in fixed notation with d decimals:
// integer digits (at least one), then, when d > 0, a point and d decimals.
// Returns the length, or 0 when cap is too small.
std::size_t fixed_digits(double m, int d, char* buf, std::size_t cap);

// Writes the d significant digits (d >= 1) of m (finite, > 0) into digits
// and returns the exponent e with m rounded = 0.<digits> * 10^e.
int significant_digits(double m, int d, char* digits);

}  // namespace rtx::fmt::detail
