// The property-table assay reader on arbitrary bytes.
#include "fuzz_assay_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_one_reader(rtx::RTX_ASSAYTBL, data, size);
  return 0;
}
