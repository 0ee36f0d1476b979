// The module's one exported entry: one blending run per call.
#include <cstdint>
#include <exception>
#include <string>

#include "assay/property_store.h"
#include "driver/assayrti.h"
#include "driver/failure_boxes.h"
#include "driver/fp_guard.h"
#include "driver/module_entry.h"
#include "driver/run_storage.h"

namespace rtx::driver {

// The one piece of state of the module that outlives a call (see
// module_entry.h): held by the entry, reached by no one below it.
RunStorage& entry_storage() {
  static RunStorage storage;
  return storage;
}

}  // namespace rtx::driver

namespace {

// A failure the run did not foresee still ends it in good order: the
// status says failure, the units say why, and the value block goes back to
// the host. Returns the status of the run.
rtx::Int end_unexpected_failure(rtx::driver::RunStorage& rs, const char* what) {
  constexpr rtx::Int failed = -1;
  try {
    rtx::driver::write_unexpected_failure_box(rs.NH, what, failed);
  } catch (...) {
    // Nothing more can be said; the store is still released below.
  }
  try {
    rs.store.values.release();
  } catch (...) {
  }
  return failed;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int64_t rtx_assay() {
  const rtx::driver::FpGuard fp_guard;
  rtx::driver::RunStorage& rs = rtx::driver::entry_storage();
  rtx::Int INFO = 10;
  try {
    rtx::RTX_ASSAYRTI(rs, INFO);
  } catch (const std::exception& e) {
    INFO = end_unexpected_failure(rs, e.what());
  } catch (...) {
    INFO = end_unexpected_failure(rs, "unknown error");
  }
  rs.last_info = INFO;
  return 0;
}
