// Gw.d written straight into its field for the usual values, inline: a
// normal double whose d significant digits one scaling rounds exactly (with
// the scaling's error from fma next to a tie). The decision between the
// forms is the one general_form makes (the same comparisons against the
// same limits), made without a loop; the digits are formed eight at a time
// in a 64-bit word and stored at fixed offsets. Every other value (zero,
// subnormals, infinities, NaN, a three-digit exponent, a field too narrow
// or too wide for the fixed offsets) is left to the general path, which
// writes them all.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/cpu.h"
#include "common/field_digits.h"

namespace rtx::fmt::detail {

// The eight decimal digits of n (< 10^8) as ASCII, the most significant in
// the lowest byte: n split into two halves of four digits, each half into
// two pairs, each pair into two digits, every step done in all lanes of the
// word at once (x / 100 as x * 10486 >> 20 for x < 10^4, x / 10 as
// x * 103 >> 10 for x < 100; the masks drop what a lane's neighbour
// shifted into it).
RTX_ALWAYS_INLINE std::uint64_t eight_digits(std::uint32_t n) {
  const std::uint64_t halves = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = ((halves - hundreds * 100) << 16) | hundreds;
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  const std::uint64_t digits = ((pairs - tens * 10) << 8) | tens;
  return digits | 0x3030303030303030ULL;
}

// Masks of the bytes below byte k (k = 0..8) of a word.
inline constexpr std::uint64_t kLowBytes[9] = {0,
                                               0xFFULL,
                                               0xFFFFULL,
                                               0xFFFFFFULL,
                                               0xFFFFFFFFULL,
                                               0xFFFFFFFFFFULL,
                                               0xFFFFFFFFFFFFULL,
                                               0xFFFFFFFFFFFFFFULL,
                                               ~0ULL};
inline constexpr std::uint64_t kBlankWord = 0x2020202020202020ULL;

// For a point after the first e bytes of a word (e = 0..7): the bytes
// before it, the point in byte e, and the bytes after it.
struct PointMasks {
  std::uint64_t before, point, after;
};
inline constexpr auto kPointMasks = [] {
  std::array<PointMasks, 8> masks{};
  for (int e = 0; e < 8; ++e)
    masks[e] = {kLowBytes[e], std::uint64_t{'.'} << (8 * e), ~kLowBytes[e + 1]};
  return masks;
}();

// 10^k as integers, k = 0..19.
inline constexpr std::uint64_t kPow10Int[] = {1ULL,
                                              10ULL,
                                              100ULL,
                                              1000ULL,
                                              10000ULL,
                                              100000ULL,
                                              1000000ULL,
                                              10000000ULL,
                                              100000000ULL,
                                              1000000000ULL,
                                              10000000000ULL,
                                              100000000000ULL,
                                              1000000000000ULL,
                                              10000000000000ULL,
                                              100000000000000ULL,
                                              1000000000000000ULL,
                                              10000000000000000ULL,
                                              100000000000000000ULL,
                                              1000000000000000000ULL,
                                              10000000000000000000ULL};

// The count of decimal digits of n (1 for 0): from the count of its bits
// (1233 / 4096 is just above log10(2)), then one comparison.
RTX_ALWAYS_INLINE int digit_count(std::uint64_t n) {
  // n | 1 has as many digits as n (no power of ten above 1 is odd) and
  // gives 0 its one digit.
  const std::uint64_t x = n | 1;
  const int t = (std::bit_width(x) * 1233) >> 12;
  return t + (x >= kPow10Int[t] ? 1 : 0);
}

// The widths and digit counts the fixed offsets below serve.
constexpr bool general_fast_shape(int w, int d) {
  return d >= 3 && d <= 7 && w >= d + 7 && w <= 16;
}

// The d digits of n (n < 10^d, d <= 8) in the low d bytes, the rest 0.
// With d known when compiled, pair by pair from the last (fewer steps for
// the usual four to seven digits); else all eight at once.
RTX_ALWAYS_INLINE std::uint64_t digit_word(std::uint64_t n, int d) {
  if (RTX_KNOWN_CONSTANT(d)) {
    auto rest = static_cast<std::uint32_t>(n);
    std::uint64_t word = 0;
    int left = d;
    for (; left >= 2; left -= 2) {
      std::uint16_t pair;
      std::memcpy(&pair, kDigitPairs + 2 * (rest % 100), 2);
      rest /= 100;
      word = (word << 16) | pair;
    }
    if (left == 1) word = (word << 8) | ('0' + rest);
    return word;
  }
  return eight_digits(static_cast<std::uint32_t>(n)) >> (8 * (8 - d));
}

// The fixed form of Gw.d: the e integer digits (none when e is 0), the
// point and d - e decimals in w - 4 columns, then four blanks. The integer
// digits always begin at column w - d - 5, so the text from there on is one
// word: the digits with the point put in after the first e.
RTX_ALWAYS_INLINE void put_general_fixed(char* dst, int w, int d, bool negative, std::uint64_t n,
                                         int e) {
  std::memcpy(dst, &kBlankWord, 8);
  std::memcpy(dst + w - 8, &kBlankWord, 8);
  const std::uint64_t digits = digit_word(n, d);
  const PointMasks& mask = kPointMasks[e];
  const std::uint64_t word = (digits & mask.before) | mask.point | ((digits << 8) & mask.after) |
                             (kBlankWord & ~kLowBytes[d + 1]);
  char* at = dst + (w - 4 - d - 1);
  std::memcpy(at, &word, 8);
  char* lead = at - 1;
  if (e == 0) *lead-- = '0';
  if (negative) *lead = '-';
}

// The exponent form of Gw.d: "0.", the d digits, E and a signed two-digit
// exponent, right-justified. Only where all of it fits with the zero.
RTX_ALWAYS_INLINE bool put_general_exponent(char* dst, int w, int d, bool negative, std::uint64_t n,
                                            int e) {
  if (e < -99 || e > 99 || (negative ? 1 : 0) + d + 6 > w || d < 4) return false;
  std::memcpy(dst, &kBlankWord, 8);
  std::memcpy(dst + w - 8, &kBlankWord, 8);
  char* at = dst + (w - d - 6);
  if (negative) at[-1] = '-';
  at[0] = '0';
  at[1] = '.';
  const std::uint64_t digits = digit_word(n, d);
  std::memcpy(at + 2, &digits, 8);  // d >= 4: the bytes beyond the digits fall in the exponent
  const int mag = e < 0 ? -e : e;
  const char exponent[4] = {'E', e < 0 ? '-' : '+', static_cast<char>('0' + mag / 10),
                            static_cast<char>('0' + mag % 10)};
  std::memcpy(dst + w - 4, exponent, 4);
  return true;
}

// Writes Gw.d of v into its w columns and returns true, or returns false
// having written nothing when v is not one of the usual values. The result
// is always what the general path writes.
RTX_ALWAYS_INLINE bool write_general_fast(char* dst, double v, int w, int d) {
  if constexpr (!cpu::kFastPaths) return false;
  if constexpr (std::endian::native != std::endian::little) return false;
  if (!general_fast_shape(w, d)) return false;
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) return false;  // zero, subnormal, infinite, NaN
  const bool negative = (bits >> 63) != 0;
  const double m = std::fabs(v);
  // 10^(e0 - 1) <= m < 10^(e0 + 1): from the binary exponent t of m, with
  // 2^t <= m < 2^(t + 1), as floor(t log10(2)) + 1 (1233 / 4096 is just
  // below log10(2), which gives the same floor over the exponents here).
  const int t = biased - 1023;
  int e0 = ((t * 1233) >> 12) + 1;
  const GeneralLimits& limits = kGeneralLimits;
  std::uint64_t n = 0;
  if (m < limits.low[d] || 0.5 >= limits.exp_d[d] - m) {
    // The exponent form: n = the d significant digits, m ~ 0.n * 10^e.
    int k = d - e0;
    if (k - 1 < -kMaxPow || k > kMaxPow) return false;
    if (scale(m, k) >= kPow10[d]) {
      ++e0;
      --k;
    }
    if (!exact_scaled_round(m, k, n)) return false;
    if (n >= kPow10Int[d]) {
      n /= 10;  // 10^d: the rounding carried into a new digit
      ++e0;
    }
    return put_general_exponent(dst, w, d, negative, n, e0);
  }
  // The fixed form: e = how many of upper[d][0..d) are <= m, as the loop of
  // general_form counts them. Those below e0 are (m >= 10^(e0 - 1)), those
  // from e0 + 2 on are not (m < 10^(e0 + 1)), so two comparisons settle it.
  // Here 0.0999995 <= m < 10^d, so -1 <= e0 <= d: from[d] holds upper[d]
  // from index -1 (0, below every m) to d + 1.
  const double* upper = limits.from[d] + 1;
  int e = e0 + (m >= upper[e0] ? 1 : 0) + (m >= upper[e0 + 1] ? 1 : 0);
  if (e > d) e = d;
  if (!exact_scaled_round(m, d - e, n)) return false;
  // Exactly d digits; the rare other counts (the comparison and the exact
  // rounding disagreeing next to a limit) are the general path's.
  if (n < kPow10Int[d - 1] || n >= kPow10Int[d]) return false;
  put_general_fixed(dst, w, d, negative, n, e);
  return true;
}

// G12.5 of the usual values, a field of the blend tables: a normal double
// whose form one comparison settles (against the one limit of the forms
// within its binade), whose five digits one scaling and one truncation
// round, not next to a tie. The forms are those of write_general_fast:
// e = 0..5 digits before the point when 0.0999995 <= m < 99999.5 (e counts
// the limits upper[5][0..4] that m reaches), the exponent form outside.
// Everything is read from one table, indexed without range checks.
struct G12_5 {
  static constexpr int kDigits = 5;
  // The limits between the classes, in order: below the first the
  // exponent form (class 0), from the first on e = 0 (class 1), ..., from
  // the last on the exponent form again (class 7). They are a decade apart,
  // so a binade holds at most one.
  static constexpr int kLimits = 7;
  static constexpr int kClasses = kLimits + 1;
  struct Tables {
    // By the biased binary exponent of m: the limit within its binade (or
    // +inf) and the class of the binade's values below it. Zero,
    // subnormals, infinities and NaN are of an exponent class.
    double limit[2048] = {};
    std::uint8_t first_class[2048] = {};
    // By class: the scaling to five digits (0 for the exponent classes,
    // whose digits then fail the range check), the masks that place the
    // digits (shifted to begin in byte 2) before and after the point in
    // the field's first eight columns; and by class and sign
    // (fill[8 * negative + class]) the rest of those columns: blanks, the
    // sign, the zero of 0.ddddd, the point.
    double scale[kClasses] = {};
    std::uint64_t before[kClasses] = {};
    std::uint64_t after[kClasses] = {};
    std::uint64_t fill[2 * kClasses] = {};
    // By n < 1000: its three digits in bytes 2..4; by n < 100: its two
    // digits in bytes 5..6.
    std::uint64_t triple[1000] = {};
    std::uint64_t pair[100] = {};
  };
  static constexpr Tables make() {
    Tables t{};
    const GeneralLimits& limits = kGeneralLimits;
    double limit[kLimits] = {limits.low[kDigits]};
    for (int e = 0; e < kDigits; ++e) limit[e + 1] = limits.upper[kDigits][e];
    // m >= 99999.5 exactly when 0.5 >= 10^5 - m, the test of
    // write_general_fast: the difference is exact from 5 10^4 to 2 10^5.
    limit[kLimits - 1] = limits.exp_d[kDigits] - 0.5;
    for (int b = 0; b < 2048; ++b) {
      t.limit[b] = std::numeric_limits<double>::infinity();
      t.first_class[b] = 0;
      if (b == 0 || b == 2047) continue;
      const double low = std::bit_cast<double>(static_cast<std::uint64_t>(b) << 52);  // 2^(b-1023)
      int below = 0;
      while (below < kLimits && limit[below] < low) ++below;
      t.first_class[b] = static_cast<std::uint8_t>(below);
      if (below < kLimits && limit[below] < 2 * low) t.limit[b] = limit[below];
    }
    for (int c = 0; c < kClasses; ++c) {
      const int e = c - 1;
      if (e < 0 || e > kDigits) continue;
      t.scale[c] = kPow10[kDigits - e];
      t.before[c] = kLowBytes[2 + e] & ~kLowBytes[2];
      t.after[c] = ~kLowBytes[3 + e];
      std::uint64_t fill = kBlankWord & ~(t.before[c] | t.after[c]);
      fill = (fill & ~(0xFFULL << (8 * (2 + e)))) | (std::uint64_t{'.'} << (8 * (2 + e)));
      if (e == 0) fill = (fill & ~0xFF00ULL) | (std::uint64_t{'0'} << 8);
      const int sign_at = e == 0 ? 0 : 1;
      t.fill[c] = fill;
      t.fill[kClasses + c] =
          (fill & ~(0xFFULL << (8 * sign_at))) | (std::uint64_t{'-'} << (8 * sign_at));
    }
    for (std::uint32_t i = 0; i < 1000; ++i)
      t.triple[i] = std::uint64_t{('0' + i / 100) | ('0' + i / 10 % 10) << 8 | ('0' + i % 10) << 16}
                    << 16;
    for (std::uint64_t i = 0; i < 100; ++i)
      t.pair[i] = (('0' + i / 10) | ('0' + i % 10) << 8) << 40;
    return t;
  }
};
inline constexpr G12_5::Tables kG12_5 = G12_5::make();

// Writes G12.5 of v into its 12 columns and returns true, or returns false
// having written nothing when v is not one of the values G12_5 serves. The
// result is always what the general path writes.
RTX_ALWAYS_INLINE bool write_g12_5_fast(char* dst, double v) {
  if constexpr (!cpu::kFastPaths) return false;
  if constexpr (std::endian::native != std::endian::little) return false;
  const G12_5::Tables& t = kG12_5;
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t magnitude = bits & ~(1ULL << 63);
  const double m = std::bit_cast<double>(magnitude);
  const std::size_t biased = magnitude >> 52;
  const std::size_t cls = t.first_class[biased] + (m >= t.limit[biased] ? 1U : 0U);
  // For y from 2^13 to 2^17, y + 0.5 is exact (or, crossing into the next
  // binade, truncates alike), so n is y rounded half up: the exact value
  // rounded (the rounding of the scaling is monotonic) unless y is a tie,
  // which is when y + 0.5 is n. Ties are the general path's.
  const double y = m * t.scale[cls];
  const double up = y + 0.5;
  const auto n = static_cast<std::uint64_t>(static_cast<std::int64_t>(up));
  if (n - 10000 >= 90000 || static_cast<double>(n) == up) return false;
  const std::uint64_t q = (n * 1374389535) >> 37;  // n / 100 for n < 2^32
  const std::uint64_t digits = t.triple[q] | t.pair[n - q * 100];
  const std::uint64_t word = (digits & t.before[cls]) | ((digits << 8) & t.after[cls]) |
                             t.fill[G12_5::kClasses * (bits >> 63) + cls];
  std::memcpy(dst, &word, 8);
  std::memcpy(dst + 8, &kBlankWord, 4);
  return true;
}

// Writes Iw of v into its w columns and returns true, or returns false
// having written nothing unless |v| < 10^8, 8 <= w <= 16 and v fits: the
// eight digits of one word, their leading zeros made blanks, end the field.
RTX_ALWAYS_INLINE bool write_integer_fast(char* dst, std::int64_t v, int w) {
  if constexpr (!cpu::kFastPaths) return false;
  if constexpr (std::endian::native != std::endian::little) return false;
  const bool negative = v < 0;
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  if (magnitude >= kPow10Int[8] || w < 8 || w > 16) return false;
  const int digits = digit_count(magnitude);
  if (digits + (negative ? 1 : 0) > w) return false;
  std::memcpy(dst, &kBlankWord, 8);
  std::memcpy(dst + w - 8, &kBlankWord, 8);
  const std::uint64_t lead = kLowBytes[8 - digits];
  const std::uint64_t word =
      (eight_digits(static_cast<std::uint32_t>(magnitude)) & ~lead) | (kBlankWord & lead);
  std::memcpy(dst + w - 8, &word, 8);
  if (negative) dst[w - digits - 1] = '-';
  return true;
}

// Writes Fw.d of v into its w columns and returns true, or returns false
// having written nothing when v is not one of the usual values: finite,
// its scaled magnitude below 10^8 (so that its digits are one word),
// 0 <= d <= 7 and 8 <= w <= 16. The result is what the general path
// writes: the scaled magnitude rounded exactly, the integer part "0"
// dropped only when that alone makes the value fit.
RTX_ALWAYS_INLINE bool write_fixed_fast(char* dst, double v, int w, int d) {
  if constexpr (!cpu::kFastPaths) return false;
  if constexpr (std::endian::native != std::endian::little) return false;
  if (d < 0 || d > 7 || w < 8 || w > 16) return false;
  const auto bits = std::bit_cast<std::uint64_t>(v);
  if (((bits >> 52) & 0x7FF) == 0x7FF) return false;  // infinite, NaN
  const bool negative = (bits >> 63) != 0;
  std::uint64_t n = 0;
  if (!exact_scaled_round(std::fabs(v), d, n) || n >= kPow10Int[8]) return false;
  // n's eight digits, the most significant first; the integer part is the
  // first 8 - d of them, of which it shows int_len.
  const int count = digit_count(n);
  int int_len = count > d ? count - d : 1;
  int len = (negative ? 1 : 0) + int_len + 1 + d;
  if (len > w && count <= d && d > 0 && len - 1 <= w) {
    int_len = 0;
    --len;
  }
  if (len > w) return false;
  const std::uint64_t digits = eight_digits(static_cast<std::uint32_t>(n));
  // The last eight columns: integer digits 1 to 7 - d, the point, the d
  // decimals; digit 0 goes in the column before them.
  std::uint64_t word = ((digits >> 8) & kLowBytes[7 - d]) | (std::uint64_t{'.'} << (8 * (7 - d))) |
                       (digits & ~kLowBytes[8 - d]);
  std::memcpy(dst, &kBlankWord, 8);
  std::memcpy(dst + w - 8, &kBlankWord, 8);
  const int zeros = 7 - d - int_len;  // leading columns of the word that are blank
  if (zeros >= 0) {
    word = (word & ~kLowBytes[zeros]) | (kBlankWord & kLowBytes[zeros]);
  } else {
    dst[w - 9] = static_cast<char>(digits);  // int_len is 8 - d
  }
  std::memcpy(dst + w - 8, &word, 8);
  if (negative) dst[w - len] = '-';  // the text is len columns, the sign first
  return true;
}

}  // namespace rtx::fmt::detail
