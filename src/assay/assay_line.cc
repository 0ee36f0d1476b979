#include "assay/assay_line.h"

#include <cstring>

#include "host/host.h"

namespace rtx {

// The line is read straight into the buffer, blanked beforehand, so a short
// line comes out padded; the blanking has a fixed size, which the compiler
// turns into a few vector stores (a fill of the varying tail costs far more
// on every line). After the end of the file or a line that cannot be read
// the buffer is blank; no reader looks at it then.
AssayLine::Read AssayLine::read_from(Int unit) {
  std::memset(buf_, ' ', WIDTH);
  Int full = 0;
  const host::Read r = host::read_line(unit, buf_, static_cast<Int>(WIDTH), full);
  if (r == host::Read::eof) return Read::eof;
  if (r == host::Read::error) return Read::error;
  return Read::ok;
}

std::size_t AssayLine::length() const {
  return static_cast<std::size_t>(host::strlen(view()));
}

}  // namespace rtx
