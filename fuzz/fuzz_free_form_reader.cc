// The free-form item reader on arbitrary bytes: never crashes, and a
// number it accepts is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/free_form_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view part(reinterpret_cast<const char*>(data), size);
  rtx::NumberRead n = rtx::read_number(part);
  if (n.err == rtx::ItemError::ok && !std::isfinite(n.value)) std::abort();
  rtx::TextRead t = rtx::read_text(part);
  if (t.err == rtx::ItemError::ok &&
      (t.text.data() < part.data() || t.text.data() + t.text.size() > part.data() + part.size()))
    std::abort();
  (void)rtx::first_item(part);
  return 0;
}
