#include "assay/assay_line.h"

#include <cstring>

#include "host/host.h"

namespace rtx {

// The line is read into a copy that is all blanks beforehand, so a short
// line comes out padded; the copy and the blanking have a fixed size, which
// the compiler turns into a few vector stores (a fill of the varying tail
// costs far more on every line).
AssayLine::Read AssayLine::read_from(Int unit) {
  char line[WIDTH];
  std::memset(line, ' ', WIDTH);
  Int full = 0;
  const host::Read r = host::read_line(unit, line, static_cast<Int>(WIDTH), full);
  if (r == host::Read::eof) return Read::eof;
  if (r == host::Read::error) return Read::error;
  std::memcpy(buf_, line, WIDTH);
  return Read::ok;
}

std::size_t AssayLine::length() const {
  return static_cast<std::size_t>(host::strlen(view()));
}

}  // namespace rtx
