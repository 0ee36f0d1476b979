// The two assay file readers and the component lookup they share.
#pragma once

#include <span>
#include <string_view>

#include "assay/property_store.h"
#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/read_observer.h"

namespace rtx {

// What a reader leaves for the next call: the table reader's current
// property, which a header whose name the registry does not hold leaves as
// it was (the debug line shows it), across files and runs.
struct AssayReaderState {
  Int table_property = 0;
};

// The eleven arguments both readers take, in their order. Built with
// designated initializers only, so that a change of the order fails to
// compile instead of binding one argument to its neighbour.
struct AssayReadArgs {
  const FixedText<40>& ASSAY_FILE;
  Int SLOT;  // blend entry number = crude slot
  Int NCOMP;
  std::span<const CompId> COMPNAME;  // component c is COMPNAME[c - 1]
  const FixedText<8>& PRNT;
  bool DEBUG_ON;   // not examined
  Int LUN_OUT;     // unit 6
  Int LUN_HIS;     // unit NH
  Int NAME_WIDTH;  // 20
  Int& INFO;
  std::span<FixedText<20>, 5> NAMES;  // name work area
  // The store the values go to (its registry names the properties) and the
  // readers' state between calls.
  store::PropertyStore& store;
  AssayReaderState& state;
  // Hears what the reader skips, drops or misreads; a run of the module
  // passes none.
  ReadObserver* observer = nullptr;
};

void RTX_ASSAYSEC(AssayReadArgs& a);  // sectioned form ("PRJ")
void RTX_ASSAYTBL(AssayReadArgs& a);  // property-table form

// Position 1..count of the first entry of list equal to name (all 16
// bytes), or 0 after writing the not-found line to unit 95 and adding 1 to
// NERR.
Int RTX_compindx(Int count, const CompId& name, std::span<const CompId> list, Int& NERR);

}  // namespace rtx
