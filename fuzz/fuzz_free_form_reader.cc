// The free-form item reader on arbitrary bytes: never crashes, a number it
// accepts is finite, and the reading of a line's part followed by a blank
// gives what the general reading gives, bit for bit.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/free_form_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view part(reinterpret_cast<const char*>(data), size);
  rtx::NumberRead n = rtx::read_number(part);
  if (n.err == rtx::ItemError::ok && !std::isfinite(n.value)) std::abort();
  const std::string padded = std::string(part) + ' ';
  const rtx::NumberRead p = rtx::read_number_padded(std::string_view(padded).substr(0, size));
  if (p.err != n.err || std::memcmp(&p.value, &n.value, sizeof p.value) != 0) std::abort();
  rtx::TextRead t = rtx::read_text(part);
  if (t.err == rtx::ItemError::ok &&
      (t.text.data() < part.data() || t.text.data() + t.text.size() > part.data() + part.size()))
    std::abort();
  (void)rtx::first_item(part);
  return 0;
}
