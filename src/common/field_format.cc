// The single edit descriptors Iw, Fw.d, Gw.d and Aw. Each appends exactly
// w characters to its output (nothing when w < 1).
//
// Rounding is exact (field_digits.h): the exact binary value rounded to
// nearest with ties to even. gfortran's default rounding (it asks the C
// library's printf for the digits) gives the same result, e.g. 0.125 in
// F8.2 is "    0.12" and 0.375 is "    0.38". Further details that follow
// gfortran:
//  - a negative value keeps its minus sign when it rounds to zero, and so
//    does -0.0 ("   -0.00" in F8.2);
//  - the leading zero of a value below 1 is dropped when the field is one
//    character short (".50" in F3.2, "-.12346E+06" in G11.5), except when
//    nothing but the point would remain (F1.0 of 0 is "*");
//  - an exponent of three digits takes the place of the letter E
//    ("0.12346+101");
//  - infinities are "Infinity" / "-Infinity" when the field holds them,
//    else "Inf" / "-Inf", else asterisks; NaN is "NaN" (asterisks below 3
//    columns); all right-justified in the whole field, also in Gw.d;
//  - in Gw.d the fixed form is chosen for zero and for a value that
//    rounds, to d significant digits, into [0.1, 10^d) (the test is made
//    in double arithmetic, see general_form); when its w - 4 columns cannot
//    hold it, the whole field is asterisks.
#include "common/field_format.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/cpu.h"
#include "common/field_digits.h"
#include "common/field_fast.h"

namespace rtx::fmt {
namespace {

// The steps of the fixed form are forced inline into write_F and write_G:
// a field of the blend tables or the curve lines is a few dozen
// instructions of work, and calls between the steps cost a seventh more.

// More decimals or significant digits than this give asterisks; the
// module's layouts stay far below it.
constexpr int kMaxDecimals = 300;

// n blanks at dst; the short runs of a field's padding without a call.
RTX_ALWAYS_INLINE void blanks(char* dst, std::size_t n) {
  static constexpr char kBlanks[] = "        ";
  if (n >= 8 && n <= 16) {
    std::memcpy(dst, kBlanks, 8);
    std::memcpy(dst + n - 8, kBlanks, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(dst, kBlanks, 4);
    std::memcpy(dst + n - 4, kBlanks, 4);
  } else if (n >= 2 && n < 4) {
    std::memcpy(dst, kBlanks, 2);
    std::memcpy(dst + n - 2, kBlanks, 2);
  } else if (n == 1) {
    *dst = ' ';
  } else if (n > 16) {
    std::memset(dst, ' ', n);
  }
}

// Makes room for w characters at the end of out and returns where they go.
char* grow(std::string& out, int w) {
  std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(w));
  return out.data() + at;
}

void stars(char* dst, int w) {
  std::memset(dst, '*', static_cast<std::size_t>(w));
}

// Right-justifies text[0..len) in w columns (len <= w).
void right(char* dst, int w, const char* text, std::size_t len) {
  std::size_t pad = static_cast<std::size_t>(w) - len;
  blanks(dst, pad);
  std::memcpy(dst + pad, text, len);
}

void infinity_or_nan(char* dst, int w, bool nan, bool negative) {
  const char* text = nullptr;
  if (nan) {
    text = w >= 3 ? "NaN" : nullptr;
  } else if (negative) {
    text = w >= 9 ? "-Infinity" : w >= 4 ? "-Inf" : nullptr;
  } else {
    text = w >= 8 ? "Infinity" : w >= 3 ? "Inf" : nullptr;
  }
  if (text == nullptr) {
    stars(dst, w);
    return;
  }
  right(dst, w, text, std::strlen(text));
}

// Builds sign, integer digits, point and decimals into w columns; the
// integer part "0" is dropped when that alone makes it fit and decimals
// remain. Returns false when it does not fit.
bool place_fixed(char* dst, int w, bool negative, std::string_view int_part,
                 std::string_view decimals) {
  std::size_t width = static_cast<std::size_t>(w);
  bool zero_lead = int_part == "0";
  std::size_t len = (negative ? 1 : 0) + int_part.size() + 1 + decimals.size();
  if (len > width && zero_lead && !decimals.empty() && len - 1 <= width) {
    int_part = {};
    --len;
  }
  if (len > width) return false;
  char* p = dst;
  blanks(p, width - len);
  p += width - len;
  if (negative) *p++ = '-';
  if (!int_part.empty()) std::memcpy(p, int_part.data(), int_part.size());
  p += int_part.size();
  *p++ = '.';
  if (!decimals.empty()) std::memcpy(p, decimals.data(), decimals.size());
  return true;
}

using detail::digit_count;

using detail::kDigitPairs;

// Writes the `count` lowest decimal digits of n, two at a time, so that
// they end at p, and moves p to the first; returns n without them.
template <class Unsigned>
Unsigned put_low_digits(char*& p, Unsigned n, int count) {
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<std::size_t>(n % 100) * 2;
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + pair, 2);
  }
  if (count == 1) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return n;
}

// The digits of place_scaled, right to left from the field's end: k
// decimals, the point, int_len integer digits, the sign; then the padding.
template <class Unsigned>
RTX_ALWAYS_INLINE void put_scaled(char* dst, int w, bool negative, Unsigned n, int k, int int_len) {
  // The usual widths are blanked whole by two stores, the digits written
  // over them.
  const bool blanked = w >= 8 && w <= 16;
  if (blanked) blanks(dst, static_cast<std::size_t>(w));
  char* p = dst + w;
  n = put_low_digits(p, n, k);
  *--p = '.';
  put_low_digits(p, n, int_len);
  if (negative) *--p = '-';
  if (!blanked) blanks(dst, static_cast<std::size_t>(p - dst));
}

// Fixed form of n / 10^k (n the value scaled and rounded, k decimals) in w
// columns, as place_fixed lays it out, written from the right straight into
// the field. Returns false (nothing written) when it does not fit.
RTX_ALWAYS_INLINE bool place_scaled(char* dst, int w, bool negative, std::uint64_t n, int k) {
  const int digits = digit_count(n);
  const bool zero_lead = digits <= k;  // the integer part is "0"
  int int_len = zero_lead ? 1 : digits - k;
  int len = (negative ? 1 : 0) + int_len + 1 + k;
  if (len > w && zero_lead && k > 0 && len - 1 <= w) {
    int_len = 0;
    --len;
  }
  if (len > w) return false;
  if (n <= 0xFFFFFFFFU) {
    put_scaled(dst, w, negative, static_cast<std::uint32_t>(n), k, int_len);
  } else {
    put_scaled(dst, w, negative, n, k, int_len);
  }
  return true;
}

// Fw.d of a finite magnitude m into exactly w columns; false (nothing
// written) when it does not fit.
bool fixed_field_from_digits(char* dst, int w, int d, bool negative, double m);

RTX_ALWAYS_INLINE bool fixed_field(char* dst, int w, int d, bool negative, double m) {
  if (std::uint64_t n = 0; detail::scaled_integer(m, d, n))
    return place_scaled(dst, w, negative, n, d);
  return fixed_field_from_digits(dst, w, d, negative, m);
}

// fixed_field for the values one scaling cannot round with certainty, and
// for more decimals than a double scales exactly: from the exact digits.
RTX_NOINLINE bool fixed_field_from_digits(char* dst, int w, int d, bool negative, double m) {
  if (d > kMaxDecimals) return false;
  char buf[detail::fixed_capacity(kMaxDecimals)];
  std::size_t len = detail::fixed_digits(m, d, buf, sizeof buf);
  if (len == 0) return false;
  // buf holds the integer digits, then (when d > 0) the point and d decimals.
  std::size_t int_len = d > 0 ? len - static_cast<std::size_t>(d) - 1 : len;
  std::string_view int_part(buf, int_len);
  std::string_view decimals(buf + len - static_cast<std::size_t>(d), static_cast<std::size_t>(d));
  return place_fixed(dst, w, negative, int_part, decimals);
}

// The choice between the two forms of Gw.d, made the way gfortran makes
// it: in double arithmetic against the rounding limits 10^k * (1 - 0.5 /
// 10^d), not by rounding the value exactly. So 0.999995 (whose double lies
// a little below the decimal) still counts as rounding up to 1.0000.
struct GeneralForm {
  bool exponent;   // exponent form
  int int_digits;  // fixed form: digits before the point (0 for 0.xxx)
};

RTX_ALWAYS_INLINE GeneralForm general_form(double m, int d) {
  using detail::GeneralLimits;
  using detail::power_of_ten;
  const GeneralLimits& limits = detail::kGeneralLimits;
  if (d >= 0 && d <= GeneralLimits::kCached) {
    if (m < limits.low[d] || 0.5 >= limits.exp_d[d] - m) return {true, 0};
    const auto& upper = limits.upper[d];
    int e = 0;
    while (e < d && m >= upper[e]) ++e;
    return {false, e};
  }
  const double exp_d = power_of_ten(d);
  const double r_sc = 1 - 0.5 / exp_d;
  if (m < 0.1 * r_sc || 0.5 >= exp_d - m) return {true, 0};
  int e = 0;
  double p = 1.0;
  while (e < d && m >= p * r_sc) {
    ++e;
    p *= 10;
  }
  return {false, e};
}

// Exponent form of Gw.d: sign, "0.", the digits, then E and a signed two
// digit exponent, or a signed three digit exponent without the E.
void exponent_field(char* dst, int w, int d, bool negative, const char* digits, int e) {
  char exp_text[5];
  std::size_t exp_len = 0;
  int mag = e < 0 ? -e : e;
  if (mag <= 99) exp_text[exp_len++] = 'E';
  exp_text[exp_len++] = e < 0 ? '-' : '+';
  if (mag > 99) exp_text[exp_len++] = static_cast<char>('0' + mag / 100);
  exp_text[exp_len++] = static_cast<char>('0' + mag / 10 % 10);
  exp_text[exp_len++] = static_cast<char>('0' + mag % 10);

  std::size_t width = static_cast<std::size_t>(w);
  std::size_t len = (negative ? 1 : 0) + 2 + static_cast<std::size_t>(d) + exp_len;
  bool lead_zero = true;
  if (len > width) {
    lead_zero = false;
    --len;
  }
  if (len > width) {
    stars(dst, w);
    return;
  }
  char* p = dst;
  blanks(p, width - len);
  p += width - len;
  if (negative) *p++ = '-';
  if (lead_zero) *p++ = '0';
  *p++ = '.';
  std::memcpy(p, digits, static_cast<std::size_t>(d));
  p += d;
  std::memcpy(p, exp_text, exp_len);
}

// Fixed form of Gw.d: d - e decimals in w - 4 columns, then 4 blanks;
// asterisks over all w columns when it does not fit.
RTX_ALWAYS_INLINE void general_fixed_field(char* dst, int w, int d, bool negative, double m,
                                           int e) {
  int fw = w - 4;
  if (fw < 1 || !fixed_field(dst, fw, d - e, negative, m)) {
    stars(dst, w);
    return;
  }
  std::memset(dst + fw, ' ', 4);
}

// Gw.d of zero: d - 1 decimals of zeros in the fixed form.
void general_zero_field(char* dst, int w, int d, bool negative) {
  static const std::string zeros(kMaxDecimals + 1, '0');
  std::string_view decimals(zeros.data(), static_cast<std::size_t>(d - 1));
  int fw = w - 4;
  if (fw < 1 || !place_fixed(dst, fw, negative, "0", decimals)) {
    stars(dst, w);
    return;
  }
  std::memset(dst + fw, ' ', 4);
}

}  // namespace

void write_I(char* dst, std::int64_t v, int w) {
  if (detail::write_integer_fast(dst, v, w)) return;
  const bool negative = v < 0;
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const int digits = digit_count(magnitude);
  if (digits + (negative ? 1 : 0) > w) {
    stars(dst, w);
    return;
  }
  char* p = dst + w;
  put_low_digits(p, magnitude, digits);
  if (negative) *--p = '-';
  blanks(dst, static_cast<std::size_t>(p - dst));
}

void write_F(char* dst, double v, int w, int d) {
  if (!detail::write_fixed_fast(dst, v, w, d)) write_F_general(dst, v, w, d);
}

void write_F_general(char* dst, double v, int w, int d) {
  if (!std::isfinite(v)) {
    infinity_or_nan(dst, w, std::isnan(v), std::signbit(v));
    return;
  }
  if (!fixed_field(dst, w, d < 0 ? 0 : d, std::signbit(v), std::fabs(v))) stars(dst, w);
}

void write_G(char* dst, double v, int w, int d) {
  if (!detail::write_general_fast(dst, v, w, d)) write_G_general(dst, v, w, d);
}

void write_G_general(char* dst, double v, int w, int d) {
  if (!std::isfinite(v)) {
    infinity_or_nan(dst, w, std::isnan(v), std::signbit(v));
    return;
  }
  // Gw.0 has no meaning (gfortran refuses it), and more than kMaxDecimals
  // digits are not written.
  if (d < 1 || d > kMaxDecimals) {
    stars(dst, w);
    return;
  }
  bool negative = std::signbit(v);
  double m = std::fabs(v);
  if (m == 0.0) {
    general_zero_field(dst, w, d, negative);
    return;
  }
  GeneralForm form = general_form(m, d);
  if (!form.exponent) {
    general_fixed_field(dst, w, d, negative, m, form.int_digits);
    return;
  }
  char digits[kMaxDecimals + 8];
  int e = detail::significant_digits(m, d, digits);
  exponent_field(dst, w, d, negative, digits, e);
}

void write_A(char* dst, std::string_view s, int w) {
  if (s.size() >= static_cast<std::size_t>(w)) {
    std::memcpy(dst, s.data(), static_cast<std::size_t>(w));
    return;
  }
  right(dst, w, s.data(), s.size());
}

void put_I(std::string& out, std::int64_t v, int w) {
  if (w >= 1) write_I(grow(out, w), v, w);
}

void put_F(std::string& out, double v, int w, int d) {
  if (w >= 1) write_F(grow(out, w), v, w, d);
}

void put_G(std::string& out, double v, int w, int d) {
  if (w >= 1) write_G(grow(out, w), v, w, d);
}

void put_A(std::string& out, std::string_view s, int w) {
  if (w >= 1) write_A(grow(out, w), s, w);
}

}  // namespace rtx::fmt
