#include "common/field_digits.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace rtx::fmt::detail {
namespace {

// Writes n with at least `width` digits (zeros first) so that they end
// just before `end`; returns the count.
std::size_t put_digits(std::uint64_t n, std::size_t width, char* end) {
  char* p = end;
  while (n >= 100) {
    std::size_t pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (n >= 10) {
    std::size_t pair = static_cast<std::size_t>(n) * 2;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  } else {
    *--p = static_cast<char>('0' + n);
  }
  while (static_cast<std::size_t>(end - p) < width) *--p = '0';
  return static_cast<std::size_t>(end - p);
}

std::size_t fixed_by_to_chars(double m, int d, char* buf, std::size_t cap) {
  auto res = std::to_chars(buf, buf + cap, m, std::chars_format::fixed, d);
  if (res.ec != std::errc()) return 0;
  return static_cast<std::size_t>(res.ptr - buf);
}

int significant_by_to_chars(double m, int d, char* digits) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific, d - 1);
  // buf is "D.DDDDe+XX" (no point when d == 1).
  const char* p = buf;
  int n = 0;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  int exp10 = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exp10);
  return exp10 + 1;
}

// The decimal exponent of 2^(b-1), plus 1: the e with 10^(e-1) <= m for
// every m in [2^(b-1), 2^b); the true exponent of m is e or e + 1.
int low_exponent(int b) {
  return static_cast<int>(std::floor((b - 1) * 0.30102999566398119521)) + 1;
}

}  // namespace

std::size_t fixed_digits(double m, int d, char* buf, std::size_t cap) {
  std::uint64_t n = 0;
  if (d > kMaxPow || cap < 24 || !certain_round(scale(m, d), n))
    return fixed_by_to_chars(m, d, buf, cap);
  char digits[24];
  char* end = digits + sizeof digits;
  std::size_t len = put_digits(n, static_cast<std::size_t>(d) + 1, end);
  std::size_t int_len = len - static_cast<std::size_t>(d);
  std::memcpy(buf, end - len, int_len);
  if (d == 0) return int_len;
  buf[int_len] = '.';
  std::memcpy(buf + int_len + 1, end - d, static_cast<std::size_t>(d));
  return len + 1;
}

int significant_digits(double m, int d, char* digits) {
  if (d > 15) return significant_by_to_chars(m, d, digits);
  // The binary exponent b of m = f * 2^b with f in [0.5, 1), as frexp
  // gives it: from the exponent bits of a normal double.
  int b = 0;
  const auto biased = static_cast<int>((std::bit_cast<std::uint64_t>(m) >> 52) & 0x7FF);
  if (biased != 0) {
    b = biased - 1022;
  } else {
    std::frexp(m, &b);
  }
  int e = low_exponent(b);
  int k = d - e;
  if (k - 1 < -kMaxPow || k > kMaxPow) return significant_by_to_chars(m, d, digits);
  double y = scale(m, k);
  if (y >= kPow10[d]) {
    ++e;
    y = scale(m, --k);
  }
  std::uint64_t n = 0;
  if (!certain_round(y, n)) return significant_by_to_chars(m, d, digits);
  if (n >= static_cast<std::uint64_t>(kPow10[d])) {
    n /= 10;  // 10^d: the rounding carried into a new digit
    ++e;
  }
  put_digits(n, static_cast<std::size_t>(d), digits + d);
  return e;
}

}  // namespace rtx::fmt::detail
