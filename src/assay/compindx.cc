// RTX_compindx: the component number of a name, by a pass over the list.
#include <algorithm>

#include "assay/assay_readers.h"
#include "assay/comp_index.h"

namespace rtx {

Int RTX_compindx(Int count, const CompId& name, std::span<const CompId> list, Int& NERR) {
  const std::size_t n = count > 0 ? std::min(static_cast<std::size_t>(count), list.size()) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (list[i] == name) return static_cast<Int>(i + 1);
  }
  write_component_not_found();
  NERR += 1;
  return 0;
}

}  // namespace rtx
