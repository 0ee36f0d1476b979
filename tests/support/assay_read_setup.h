// An assay reader's call made as a run makes it, for the readers' tests,
// their fuzz targets and the benchmarks (no test framework here).
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "assay/assay_readers.h"
#include "assay/custpinf.h"
#include "assay/custpval.h"
#include "assay/property_store.h"
#include "common/comp_id.h"
#include "common/fixed_text.h"

namespace testsupport {

// The store made ready for the readers: the registry set up with
// `properties` after the three standard ones, each on the mass basis, and
// the value block taken.
inline void ready_store(rtx::store::PropertyStore& store,
                        std::initializer_list<std::string_view> properties) {
  rtx::Int idx = 0, ierr = 0;
  rtx::RTX_CUSTPINF(store.registry, idx, "setup", std::string_view("xxxx"), ierr);
  rtx::Int next = 4;
  for (const std::string_view name : properties) {
    rtx::Int p = next++;
    rtx::RTX_CUSTPINF(store.registry, p, "setprop", name, ierr);
    rtx::RTX_CUSTPINF(store.registry, p, "setbasis", std::string_view("WGT"), ierr);
  }
  rtx::Real v = 0.0;
  rtx::Int status = 0;
  rtx::RTX_CUSTPVAL(store.values, "INI", 1, 1, 1, v, status);
}

// A reader call that reads `file` into crude slot 1, its messages on unit 6
// and its history lines on unit 7.
inline rtx::AssayReadArgs slot_one_read(const rtx::FixedText<40>& file,
                                        std::span<const rtx::CompId> components,
                                        const rtx::FixedText<8>& report_format,
                                        rtx::store::PropertyStore& store,
                                        rtx::AssayReaderState& state,
                                        rtx::ReadObserver* observer = nullptr) {
  return rtx::AssayReadArgs{.file = file,
                            .slot = 1,
                            .components = components,
                            .report_format = report_format,
                            .out_unit = 6,
                            .history_unit = 7,
                            .store = store,
                            .state = state,
                            .observer = observer};
}

}  // namespace testsupport
