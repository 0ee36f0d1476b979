// The module's exported entries: rtx_assay, one blending run per call, and
// rtx_assay_outcome, how the last call ended (api/module_outcome.h).
#include <cstdint>
#include <exception>
#include <string>

#include "api/module_outcome.h"
#include "assay/property_store.h"
#include "common/cpu.h"
#include "driver/assayrti.h"
#include "driver/failure_boxes.h"
#include "driver/fp_guard.h"
#include "driver/module_entry.h"
#include "driver/run_storage.h"

namespace rtx::driver {

// The one piece of state of the module that outlives a call (see
// module_entry.h): held by the entry, reached by no one below it. The
// module's only other mutable state of the process is the stage totals of
// a build with RTX_STAGE_TIMERS (common/stage_timer.h).
RunStorage& entry_storage() {
  static RunStorage storage;
  return storage;
}

}  // namespace rtx::driver

namespace {

using rtx::driver::RunEnd;
using rtx::driver::RunOutcome;
using rtx::driver::RunStorage;

// A failure the run did not foresee still ends it in good order: the
// status says failure, the units say why, and the value block goes back to
// the host.
RunEnd end_unexpected_failure(RunStorage& rs, const char* what) {
  try {
    rtx::driver::write_unexpected_failure_box(rs.history_unit, what);
  } catch (...) {
    // Nothing more can be said; the store is still released below.
  }
  try {
    rs.store.values.release();
  } catch (...) {
  }
  return {RunOutcome::unexpected_failure, rtx::RunStatus::failed};
}

}  // namespace

extern "C" RTX_EXPORT std::int64_t rtx_assay() {
  const rtx::driver::FpGuard fp_guard;
  RunStorage& rs = rtx::driver::entry_storage();
  RunEnd end;
  try {
    end = rtx::RTX_ASSAYRTI(rs);
  } catch (const std::exception& e) {
    end = end_unexpected_failure(rs, e.what());
  } catch (...) {
    end = end_unexpected_failure(rs, "unknown error");
  }
  rs.last_info = rtx::info_word(end.status);
  rs.last_outcome = end.outcome;
  return 0;
}

extern "C" RTX_EXPORT std::int64_t rtx_assay_outcome() {
  return static_cast<std::int64_t>(rtx::driver::entry_storage().last_outcome);
}
