// The module's one exported entry: one blending run per call.
#include <cstdint>
#include <exception>
#include <string>

#include "assay/property_store.h"
#include "driver/assayrti.h"
#include "driver/failure_boxes.h"
#include "driver/fp_guard.h"
#include "driver/run_storage.h"

namespace {

// A failure the run did not foresee still ends it in good order: the
// status says failure, the units say why, and the value block goes back to
// the host.
void end_unexpected_failure(rtx::Int& INFO, const char* what) {
  INFO = -1;
  try {
    rtx::driver::write_unexpected_failure_box(rtx::driver::run_storage().NH, what, INFO);
  } catch (...) {
    // Nothing more can be said; the store is still released below.
  }
  try {
    rtx::store::values().release();
  } catch (...) {
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int64_t rtx_assay() {
  const rtx::driver::FpGuard fp_guard;
  rtx::Int INFO = 10;
  try {
    rtx::RTX_ASSAYRTI(INFO);
  } catch (const std::exception& e) {
    end_unexpected_failure(INFO, e.what());
  } catch (...) {
    end_unexpected_failure(INFO, "unknown error");
  }
  rtx::driver::run_storage().last_info = INFO;
  return 0;
}
