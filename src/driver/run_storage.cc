#include "driver/run_storage.h"

namespace rtx::driver {

namespace {

bool crude_index_valid(const RunStorage& rs, Int k) {
  if (k < 1 || k > kMaxBlend) return false;
  const Int index = rs.crude_index[k - 1];
  return index >= 1 && index <= kMaxCruds;
}

}  // namespace

const FixedText<20>& crude_name_of(const RunStorage& rs, Int k) {
  static const FixedText<20> blank;
  return crude_index_valid(rs, k) ? rs.crude_names[rs.crude_index[k - 1] - 1] : blank;
}

const FixedText<40>& crude_file_of(const RunStorage& rs, Int k) {
  static const FixedText<40> blank;
  return crude_index_valid(rs, k) ? rs.crude_files[rs.crude_index[k - 1] - 1] : blank;
}

}  // namespace rtx::driver
