// Decimal digits of a double, rounded exactly: the digits that the exact
// binary value gives when rounded to nearest, ties to even (what
// std::to_chars with a precision, and glibc's printf, give). The common
// cases are done with one scaling by an exact power of ten; a value whose
// scaled form lies too near a rounding tie for that to be certain, or out
// of its range, goes through std::to_chars.
#pragma once

#include <cstddef>

namespace rtx::fmt::detail {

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
