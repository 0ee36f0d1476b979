// The field writer: a random layout with random items never crashes and
// never runs away, and each single descriptor writes exactly its width,
// alone and through a parsed layout.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/field_format.h"

namespace {

double take_double(const std::uint8_t*& p, std::size_t& n) {
  double v = 0.0;
  if (n >= sizeof v) {
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    n -= sizeof v;
  }
  return v;
}

// Writes one descriptor directly and as a one-descriptor layout; both must
// give exactly w characters, and the same ones.
void check_one_field(int which, int w, int d, double v, std::string_view text) {
  std::string direct;
  std::string layout_text;
  rtx::fmt::Item item(v);
  std::int64_t i = 0;
  std::memcpy(&i, &v, sizeof i);
  switch (which) {
    case 0:
      rtx::fmt::put_I(direct, i, w);
      layout_text = "I" + std::to_string(w);
      item = rtx::fmt::Item(i);
      break;
    case 1:
      rtx::fmt::put_F(direct, v, w, d);
      layout_text = "F" + std::to_string(w) + "." + std::to_string(d);
      break;
    case 2:
      rtx::fmt::put_G(direct, v, w, d);
      layout_text = "G" + std::to_string(w) + "." + std::to_string(d);
      break;
    default:
      rtx::fmt::put_A(direct, text, w);
      layout_text = "A" + std::to_string(w);
      item = rtx::fmt::Item(text);
  }
  if (direct.size() != static_cast<std::size_t>(w)) std::abort();
  rtx::fmt::Layout layout = rtx::fmt::Layout::parse_text(layout_text);
  // The layout parser refuses G with no significant digits; every other
  // descriptor made here is well formed.
  if (!layout.ok()) {
    if (which == 2 && d == 0) return;
    std::abort();
  }
  std::string via_layout;
  layout.write({item}, via_layout);
  if (via_layout != direct + "\n") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int w = 1 + data[0] % 40;
  const int d = data[1] % 30;
  const int which = data[2] % 4;
  const std::uint8_t* p = data + 3;
  std::size_t n = size - 3;
  const double v = take_double(p, n);
  // G and F need room for the point; a d that does not fit still has to
  // give a field of asterisks of width w.
  check_one_field(which, w, d < w ? d : w - 1, v,
                  std::string_view(reinterpret_cast<const char*>(p), n));

  // The rest: a layout text up to the first LF, then items.
  std::string_view rest(reinterpret_cast<const char*>(p), n);
  std::size_t lf = rest.find('\n');
  if (lf == std::string_view::npos || lf > 200) return 0;
  rtx::fmt::Layout layout = rtx::fmt::Layout::parse_text(rest.substr(0, lf));
  std::vector<rtx::fmt::Item> items;
  const std::uint8_t* q = p + lf + 1;
  std::size_t m = n - lf - 1;
  while (m >= 9 && items.size() < 200) {
    const std::uint8_t kind = *q++;
    --m;
    double x = take_double(q, m);
    if (kind % 3 == 0)
      items.emplace_back(x);
    else if (kind % 3 == 1)
      items.emplace_back(static_cast<std::int64_t>(kind) * 1000 - 7);
    else
      items.emplace_back("TEXT");
  }
  std::string lines;
  layout.write(items, lines);
  if (!layout.ok() && !lines.empty()) std::abort();
  if (lines.size() > 1000000) std::abort();
  return 0;
}
