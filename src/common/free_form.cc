/*
 * Formats numbers with std::to_chars, so the text does not depend on the locale.
 */
#include "common/free_form.h"

#include <charconv>
#include <cmath>

namespace rtx {

FreeLine& FreeLine::num(Int v) {
  start();
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  line_.push_back(' ');
  line_.append(buf, res.ptr);
  return *this;
}

FreeLine& FreeLine::real(Real v) {
  start();
  line_.push_back(' ');
  append_real(line_, v);
  return *this;
}

void append_real(std::string& out, Real v) {
  if (std::isnan(v)) {
    out.append("nan");
    return;
  }
  if (std::isinf(v)) {
    out.append(v < 0 ? "-inf" : "inf");
    return;
  }
  char buf[40];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  out.append(s);
  // 3.0 converts to "3" and becomes "3.0"; 1e30 converts to "1e+30" and stays so.
  if (s.find_first_of(".eE") == std::string_view::npos) out.append(".0");
}

}  // namespace rtx
