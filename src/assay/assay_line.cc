/*
 * Asks the host for the length of the 80-column view.
 */
#include "assay/assay_line.h"

#include "host/host.h"

namespace rtx {

std::size_t AssayLine::length() const {
  return static_cast<std::size_t>(host::strlen(view()));
}

}  // namespace rtx
