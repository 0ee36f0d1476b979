#include "assay/assay_line.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"

namespace rtx {

AssayLine::Read AssayLine::read_from(Int unit) {
  Int full = 0;
  const host::Read r = host::read_line(unit, buf_, static_cast<Int>(WIDTH), full);
  if (r == host::Read::eof) return Read::eof;
  if (r == host::Read::error) return Read::error;
  const std::size_t got = full < 0 ? 0 : std::min(static_cast<std::size_t>(full), WIDTH);
  std::memset(buf_ + got, ' ', WIDTH - got);
  return Read::ok;
}

std::size_t AssayLine::length() const {
  return static_cast<std::size_t>(host::strlen(view()));
}

}  // namespace rtx
