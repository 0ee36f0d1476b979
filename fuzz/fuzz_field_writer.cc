// The field writer: a random layout with random items never crashes, and
// each single descriptor writes exactly its width.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int w = 1 + data[0] % 40;
  const int d = data[1] % 30;
  const int which = data[2] % 4;
  const std::uint8_t* p = data + 3;
  std::size_t n = size - 3;
  const double v = take_double(p, n);
  std::string out;
  switch (which) {
    case 0: {
      std::int64_t i = 0;
      std::memcpy(&i, &v, sizeof i);
      rtx::fmt::put_I(out, i, w);
      break;
    }
    case 1:
      rtx::fmt::put_F(out, v, w, d < w ? d : w - 1);
      break;
    case 2:
      rtx::fmt::put_G(out, v, w, d < w ? d : w - 1);
      break;
    default:
      rtx::fmt::put_A(out, std::string_view(reinterpret_cast<const char*>(p), n), w);
  }
  if (out.size() != static_cast<std::size_t>(w)) std::abort();

  // The rest: a layout text up to the first LF, then items.
  std::string_view rest(reinterpret_cast<const char*>(p), n);
  std::size_t lf = rest.find('\n');
  if (lf == std::string_view::npos || lf > 200) return 0;
  rtx::fmt::Layout layout = rtx::fmt::Layout::parse(rest.substr(0, lf));
  std::vector<rtx::fmt::Item> items;
  const std::uint8_t* q = p + lf + 1;
  std::size_t m = n - lf - 1;
  while (m >= 9 && items.size() < 200) {
    const std::uint8_t kind = *q++;
    --m;
    double x = take_double(q, m);
    if (kind % 3 == 0) items.emplace_back(x);
    else if (kind % 3 == 1) items.emplace_back(static_cast<std::int64_t>(kind) * 1000 - 7);
    else items.emplace_back("TEXT");
  }
  std::string lines;
  layout.write(items, lines);
  if (lines.size() > 1000000) std::abort();
  return 0;
}
