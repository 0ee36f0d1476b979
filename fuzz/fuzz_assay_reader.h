// Runs one assay reader on arbitrary bytes given as the assay file.
#pragma once

#include <array>
#include <cstdint>

#include "assay/assay_readers.h"
#include "assay_read_setup.h"
#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "fuzz_support.h"
#include "hostsim.h"

inline void fuzz_one_reader(rtx::AssayStatus (*reader)(rtx::AssayReadArgs&),
                            const std::uint8_t* data, std::size_t size) {
  using namespace rtx;
  static bool ready = false;
  // Kept for the whole run, as the host is.
  static store::PropertyStore& store = *new store::PropertyStore;
  static AssayReaderState state;
  static std::array<CompId, 5> names;
  if (!ready) {
    fuzzsupport::enter_work_dir();
    fuzzsupport::load_small_host();
    const char* ids[] = {"H2O", "C3", "PC100F", "PC200F", "PC300F"};
    for (int i = 0; i < 5; ++i) names[i] = CompId::from_field(ids[i]);
    testsupport::ready_store(store, {"SULFUR", "VISC"});
    ready = true;
  }
  fuzzsupport::write_input("ASSAY.DAT", data, size);
  static const FixedText<40> file("ASSAY.DAT");
  static const FixedText<8> prnt("DEBUG");
  AssayReadArgs a = testsupport::slot_one_read(file, names, prnt, store, state);
  const AssayStatus status = reader(a);
  // What the reader wrote to the units is not looked at: dropped, so that
  // a long run keeps flat memory.
  hostsim::clear_captured();
  if (status != AssayStatus::read) __builtin_trap();
}
