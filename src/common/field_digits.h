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

// "00" to "99": the digits of n < 100 at 2 * n.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

// m (finite, not negative) times 10^k (|k| <= kMaxPow) rounded exactly to
// the nearest integer, ties to even, for a scaled value below 2^52; false
// beyond. Where one scaling cannot tell (certain_round), the scaling's own
// error, which fma gives exactly, decides: y - floor(y) - 0.5 is exact and,
// unless 0, at least an ulp of y, more than the error (at most half an
// ulp); when it is 0 the error's sign says on which side of the tie the
// exact value lies, and with no error the value is the tie itself.
inline bool exact_scaled_round(double m, int k, std::uint64_t& n) {
  const double y = scale(m, k);
  if (certain_round(y, n)) return true;
  if (!(y < 0x1p52)) return false;
  const auto whole = static_cast<std::int64_t>(y);
  const double half = (y - static_cast<double>(whole)) - 0.5;
  // The sign of (exact - y): m * p - y, or for a quotient (m - y p) / p.
  const double error = k >= 0 ? std::fma(m, kPow10[k], -y) : std::fma(-y, kPow10[-k], m);
  bool up = (whole & 1) != 0;
  if (half != 0) {
    up = half > 0;
  } else if (error != 0) {
    up = error > 0;
  }
  n = static_cast<std::uint64_t>(whole) + (up ? 1 : 0);
  return true;
}

// m (finite, not negative) times 10^k (0 <= k <= kMaxPow) rounded exactly to
// the nearest integer, ties to even; false when one scaling cannot tell
// (the caller then takes fixed_digits).
inline bool scaled_integer(double m, int k, std::uint64_t& n) {
  return k >= 0 && k <= kMaxPow && certain_round(scale(m, k), n);
}

// 10^k formed as gfortran forms it: k products of 10, or 1 over that.
constexpr double power_of_ten(int k) {
  double r = 1.0;
  for (int i = 0; i < (k >= 0 ? k : -k); ++i) r *= 10;
  return k >= 0 ? r : 1.0 / r;
}

// The limits of the choice between the two forms of Gw.d (field_format.cc,
// general_form) for the small d that layouts use: 10^d, the rounding limit
// r = 1 - 0.5 / 10^d, 0.1 r, and upper[d][e] = 10^e r with 10^e formed by
// products of 10. Computed when compiled, by the same operations in the
// same order as at run time, so the same doubles.
struct GeneralLimits {
  static constexpr int kCached = 22;
  double exp_d[kCached + 1] = {};
  double r_sc[kCached + 1] = {};
  double low[kCached + 1] = {};
  // Two beyond d, so that upper[d][e + 1] exists for every e <= d.
  double upper[kCached + 1][kCached + 2] = {};
  // upper one place on with 0 in front: from[d][e + 1] is upper[d][e] for
  // every e from -1 on (the inline path's estimate of e starts at -1).
  double from[kCached + 1][kCached + 3] = {};
  constexpr GeneralLimits() {
    for (int d = 0; d <= kCached; ++d) {
      exp_d[d] = power_of_ten(d);
      r_sc[d] = 1 - 0.5 / exp_d[d];
      low[d] = 0.1 * r_sc[d];
      double p = 1.0;
      for (int e = 0; e <= kCached + 1; ++e) {
        upper[d][e] = p * r_sc[d];
        from[d][e + 1] = upper[d][e];
        p *= 10;
      }
    }
  }
};
inline constexpr GeneralLimits kGeneralLimits{};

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
