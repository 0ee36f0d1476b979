// Compiled, not run, by the test layout_text.invalid_does_not_compile (see
// tests/CMakeLists.txt): with RTX_INVALID_LAYOUT=1 the layout below is
// invalid and the compile must fail in the layout check; with 0 (the
// control) it is valid and the same file compiles.
#include "common/field_format.h"

#if RTX_INVALID_LAYOUT
#define RTX_LAYOUT "I5 F8.2 )"
#else
#define RTX_LAYOUT "I5 F8.2"
#endif

std::string written() {
  static const rtx::fmt::Layout layout = rtx::fmt::Layout::parse(RTX_LAYOUT);
  std::string out;
  layout.write({1, 2.5}, out);
  return out;
}
